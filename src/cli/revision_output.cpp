/*
 * Picks the timestamp URL and saves a finished PDF with its report; the file is written first, so
 * a write that throws yields no report.
 */
#include "cli/revision_output.h"

#include "core/platform/file_io.h"
#include "core/signing/timestamp_client.h"

namespace cli {

QUrl tsa_option(const Args& args) {
  return args.has(QStringLiteral("--tsa")) ? QUrl(args.value(QStringLiteral("--tsa")))
                                           : signing::configured_tsa_url();
}

QJsonObject write_revision(const QString& out, const QByteArray& pdf) {
  write_file_atomic(out, pdf);
  QJsonObject result;
  result.insert(QStringLiteral("output"), out);
  result.insert(QStringLiteral("size"), qint64(pdf.size()));
  return result;
}

} // namespace cli
