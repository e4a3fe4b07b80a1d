/*
 * Turns the engine name read from the environment into a factory function pointer and opens
 * documents through it. Both open functions ask get_doc_class() on every call, so an unknown name
 * makes the open throw.
 */
#include "core/document/engine.h"

#include "core/document/permissive_doc.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QSaveFile>

QString engine_name() {
  const QString value = qEnvironmentVariable("MORVENA_ENGINE").trimmed().toLower();
  return value.isEmpty() ? QStringLiteral("pdfium") : value;
}

namespace {
std::unique_ptr<DocBackend> open_permissive(const QByteArray& data, const QString& password) {
  return std::make_unique<PermissiveDoc>(data, password);
}
} // namespace

DocFactory get_doc_class() {
  const QString name = engine_name();
  if (name == QLatin1String("pdfium"))
    return &open_permissive;
  throw MorvenaError(
      fill(tr("motore '{}' non disponibile (MORVENA_ENGINE): l'unico motore è 'pdfium'"), {name}));
}

std::unique_ptr<DocBackend> open_backend_in_place(const QString& path, const QString& password) {
  // The factory's address stands for the selected engine; for an unknown name get_doc_class()
  // throws here, before the path is read.
  if (get_doc_class() == &open_permissive)
    return PermissiveDoc::open_in_place(path, password);
  return open_backend(read_input_file(path), password);
}

std::unique_ptr<DocBackend> open_backend(const QByteArray& data, const QString& password) {
  return get_doc_class()(data, password);
}

void DocBackend::extract_pages(const QList<int>& indices, const QString& path) const {
  // Protection is applied to the complete bytes first, so only the protected result reaches the
  // disk.
  write_file_atomic(path, protect_like_source(extract_bytes(indices)));
}
