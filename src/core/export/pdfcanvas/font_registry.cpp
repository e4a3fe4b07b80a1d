#include "core/export/pdfcanvas/font_registry.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace pdfcanvas {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<QString, std::shared_ptr<const TrueTypeFont>> by_path;
  std::map<QString, std::shared_ptr<const TrueTypeFont>> by_name;
};

Registry& registry() {
  static Registry r;
  return r;
}

QString path_key(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

std::shared_ptr<const TrueTypeFont> font_for_file(const QString& path) {
  const QString key = path_key(path);
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.by_path.find(key); it != r.by_path.end())
      return it->second;
  }
  // Parse outside the lock: a big font takes a while and other threads may want theirs.
  // Two threads racing on one new file both parse it; the first one stored wins.
  auto font = TrueTypeFont::load(key);
  std::lock_guard lock(r.mutex);
  return r.by_path.emplace(key, std::move(font)).first->second;
}

QString font_registration_name(const QString& file) {
  const QString clean = path_key(file);
  QString name = QStringLiteral("F_");
  for (QChar c : QFileInfo(clean).completeBaseName())
    if (c.isLetterOrNumber())
      name += c;
  // The base name alone could be shared by two folders' files (a system font and a bundled
  // fallback of the same name).
  const QByteArray hash = QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1);
  return name + QLatin1Char('_') + QString::fromLatin1(hash.toHex().left(8));
}

QString register_font(const QString& name, const QString& path) {
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (r.by_name.count(name))
      return name;
  }
  auto font = font_for_file(path);
  std::lock_guard lock(r.mutex);
  r.by_name.emplace(name, std::move(font));
  return name;
}

bool is_font_registered(const QString& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.by_name.count(name) != 0;
}

std::shared_ptr<const TrueTypeFont> registered_font(const QString& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.by_name.find(name);
  if (it == r.by_name.end())
    throw ArgumentError(fill(tr("font non registrato: {}"), {name}));
  return it->second;
}

} // namespace pdfcanvas
