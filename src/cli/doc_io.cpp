/*
 * Opens and maps input files, saves the working copy, and turns failures and page options into
 * messages a command line user can act on. Failures to open go through one function that rethrows
 * the current exception with the path in front, so commands report them alike. Warnings go to
 * stderr, which keeps stdout free for a command's JSON. Objects handed out by reference are kept
 * until the process ends, so callers never free them.
 */
#include "cli/doc_io.h"

#include "cli/cli.h"
#include "core/document/doc_backend.h"
#include "core/document/output_check.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

namespace cli {

PdfDocument& kept_document() { return keep_until_exit(std::make_unique<PdfDocument>()); }

// Tries a mapping and falls back to an ordinary read. An empty, oversized or irregular file, or
// one that will not open or map, ends up in read_input_file, so errors are raised in one place.
const QByteArray& mapped_input(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile() && info.size() > 0 && info.size() <= MAX_INPUT_BYTES) {
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::ReadOnly)) {
      if (uchar* data = file->map(0, file->size())) {
        keep_until_exit(std::move(file)); // the mapping lives as long as the file object
        // fromRawData copies nothing: the array points straight into the mapping, so it is valid
        // only while the file object kept above exists.
        return keep_until_exit(std::make_unique<QByteArray>(QByteArray::fromRawData(
            reinterpret_cast<const char*>(data), static_cast<qsizetype>(info.size()))));
      }
    }
  }
  return keep_until_exit(std::make_unique<QByteArray>(read_input_file(path)));
}

void open_document(PdfDocument& doc, const QString& path, const QString& password) {
  cli::require_input_file(path);
  try {
    doc.open_pdf_in_place(path, password);
  } catch (...) {
    rethrow_open_failure(path, password);
  }
  // A damaged file is told once, naming it; qpdf's own lines stay out of the way.
  if (!doc.opening_warnings().isEmpty())
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(fill(::tr("{}: il file è danneggiato ed è stato letto come "
                                          "riparato: controlla il risultato"),
                                     {path})));
}

// The bare throw raises the exception being handled again so that its type can be sorted out here.
// Outside a catch block there is none, and the program would terminate. Something not derived from
// std::exception passes on unchanged.
void rethrow_open_failure(const QString& path, const QString& password) {
  try {
    throw;
  } catch (const PasswordError&) {
    // An empty password counts as none given, which decides between asking for one and calling it
    // wrong.
    throw MorvenaError(password.isEmpty()
                           ? fill(::tr("{}: il file richiede una password (--password PW)"), {path})
                           : fill(::tr("{}: password errata"), {path}));
  } catch (const std::exception& e) {
    throw MorvenaError(
        QStringLiteral("%1: %2").arg(path, without_qpdf_source_name(QString::fromUtf8(e.what()))));
  }
}

void require_pdf_pages(const QByteArray& pdf, const QString& password) {
  require_pages(pdf_page_count(pdf, password));
}

void save_document(const PdfDocument& doc, const QString& path) {
  if (doc.generation() > 1)
    warn_signatures(doc);
  doc.write_checked_output(path);
  // Comes after the write, because the streams it reports are counted while the output is being
  // written.
  warn_carried_streams(path);
}

void warn_carried_streams(const QString& path) {
  // Taking the count also clears it, so a second call without a new write in between prints
  // nothing.
  if (take_carried_stream_count() <= 0)
    return;
  std::fprintf(stderr, "%s\n",
               qUtf8Printable(fill(::tr("{}: dati che non si decodificano copiati così come sono "
                                        "nel file d'origine"),
                                   {path})));
}

void warn_signatures(const QString& path, int count) {
  if (count <= 0)
    return;
  const QString text =
      fill(::tr_n("Il documento contiene {} firma digitale: il file scritto non la conserva "
                  "valida.|Il documento contiene {} firme digitali: il file scritto non le "
                  "conserva valide.",
                  count),
           {QString::number(count)});
  std::fprintf(stderr, "%s: %s\n", qUtf8Printable(path), qUtf8Printable(text));
}

void warn_signatures(const PdfDocument& doc) {
  warn_signatures(doc.source_name(), doc.signature_count());
}

// Surrounding spaces are accepted, but text that is empty, not a number or too large for an int
// fails the conversion and is quoted back in the error.
int page_number(const QString& option, const QString& text, int max) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok)
    throw MorvenaError(fill(::tr("{} richiede un numero di pagina, non «{}»"), {option, text}));
  if (v < 1 || v > max)
    throw MorvenaError(fill(::tr("{} {} fuori intervallo (1…{})"),
                            {option, QString::number(v), QString::number(max)}));
  return v;
}

// "3-7" gives {2, 6} and a lone "5" gives {4, 4}. With "3-" or "-7" one side is empty, so
// page_number rejects it.
std::pair<int, int> page_range(const QString& range, int count) {
  const int first =
      page_number(QStringLiteral("--pages"), range.section(QLatin1Char('-'), 0, 0), count) - 1;
  // Without a dash the section after it would be empty, so the whole text serves as the last page
  // too.
  const int last =
      page_number(QStringLiteral("--pages"),
                  range.contains(QLatin1Char('-')) ? range.section(QLatin1Char('-'), 1) : range,
                  count) -
      1;
  if (last < first)
    throw UsageError(QStringLiteral("--pages needs FIRST-LAST with FIRST <= LAST"));
  return {first, last};
}

} // namespace cli
