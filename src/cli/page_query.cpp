#include "cli/page_query.h"

#include "cli/doc_io.h"
#include "cli/json_out.h"
#include "core/document/page_excerpt.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qpdf/QPDF.hh>

namespace cli {

PageQuery read_page_query(const Args& args, const QString& path, const QString& password) {
  const bool one = args.has(QStringLiteral("--page"));
  const bool range = args.has(QStringLiteral("--pages"));
  if (one == range)
    throw UsageError(QStringLiteral("give --page N or --pages FIRST-LAST"));
  const QString text = args.value(one ? QStringLiteral("--page") : QStringLiteral("--pages"));
  if (range) {
    const QStringList ends = text.split(QLatin1Char('-'));
    bool ok_first = false, ok_last = false;
    if (ends.size() > 2 || ends.at(0).trimmed().toInt(&ok_first) < 0 ||
        ends.value(ends.size() - 1).trimmed().toInt(&ok_last) < 0 || !ok_first || !ok_last)
      throw UsageError(QStringLiteral("--pages needs FIRST-LAST (1-based)"));
  }
  if (!QFileInfo(path).isFile())
    throw MorvenaError(fill(::tr("{}: file inesistente"), {path}));
  PageExcerptSource* source = nullptr;
  try {
    source = &keep_until_exit(std::make_unique<PageExcerptSource>(path, password));
  } catch (...) {
    rethrow_open_failure(path, password);
  }
  const int count = source->page_count();
  PageQuery query;
  query.range = range;
  if (one) {
    query.first = query.last = page_number(QStringLiteral("--page"), text, count) - 1;
  } else {
    query.first =
        page_number(QStringLiteral("--pages"), text.section(QLatin1Char('-'), 0, 0), count) - 1;
    query.last =
        page_number(QStringLiteral("--pages"),
                    text.contains(QLatin1Char('-')) ? text.section(QLatin1Char('-'), 1) : text,
                    count) -
        1;
    if (query.last < query.first)
      throw UsageError(QStringLiteral("--pages needs FIRST-LAST with FIRST <= LAST"));
  }
  query.pdf = source->excerpt(query.first, query.last);
  return query;
}

void print_page_results(const PageQuery& query, const char* key,
                        const std::function<QJsonValue(const PdfiumDocument&, int)>& page_result) {
  pdfium_init();
  PdfiumDocument doc;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    doc = PdfiumDocument(query.pdf);
  }
  if (!query.range) {
    print_json(page_result(doc, 0));
    return;
  }
  // Stdout gets the whole result or nothing: a page that fails leaves no half array.
  StagedStdout staged;
  write_stdout("[");
  for (int k = 0; k <= query.last - query.first; ++k) {
    QJsonObject entry{{QStringLiteral("page"), query.first + k + 1},
                      {QString::fromLatin1(key), page_result(doc, k)}};
    QByteArray text = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    if (k > 0)
      text.prepend(',');
    write_stdout(text);
  }
  write_stdout("]\n");
  staged.commit();
}

} // namespace cli
