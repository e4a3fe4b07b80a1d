// Page operations on third-party corpus files keep their structure, judged by pypdf: a book's
// bookmarks and their target pages through extraction, a large tax form's fields through a
// merge after another file. Skipped when the corpus is absent.
#include "core/document/document.h"
#include "core/document/test_util.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace doccore_test;

namespace {

// The outline (flattened in reading order, as [title, page]) and the sorted field names
// pypdf reads from a file.
QJsonObject probe(const QString& path) {
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
def flat(items, out):
    for it in items:
        if isinstance(it, list):
            flat(it, out)
        else:
            out.append([it.title, r.get_destination_page_number(it)])
    return out
print(json.dumps({'outline': flat(r.outline, []), 'fields': sorted((r.get_fields() or {}).keys()),
                  'pages': len(r.pages)}))
)PY";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromUtf8(script), path});
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The corpus file at `relative`, or an empty string when the corpus or the file is absent.
QString corpus_file(const QString& relative) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    return {};
  const QString path = corpus + "/" + relative;
  return QFileInfo::exists(path) ? path : QString();
}

} // namespace

TEST(StructureCarryCorpus, ExtractingEveryPageOfABookKeepsItsBookmarks) {
  const QString book = corpus_file(QStringLiteral("large/geotopo-117p.pdf"));
  if (book.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PYTHON_MODULE("pypdf");
  const QJsonObject before = probe(book);
  ASSERT_EQ(before.value("outline").toArray().size(), 35);
  PdfDocument doc;
  doc.open_pdf(book);
  QList<int> all;
  for (int i = 0; i < doc.page_count(); ++i)
    all.append(i);
  const QString out = QDir(temp_dir()).filePath(QStringLiteral("book.pdf"));
  doc.extract_pages(all, out);
  const QJsonObject after = probe(out);
  EXPECT_EQ(after.value("pages").toInt(), before.value("pages").toInt());
  // Same titles in the same order, each pointing at the same page.
  EXPECT_EQ(after.value("outline").toArray(), before.value("outline").toArray());
}

TEST(StructureCarryCorpus, AFormMergedAfterAnotherFileKeepsEveryField) {
  const QString form = corpus_file(QStringLiteral("forms/irs-f1040-prefilled.pdf"));
  if (form.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PYTHON_MODULE("pypdf");
  const QJsonArray fields = probe(form).value("fields").toArray();
  ASSERT_GE(fields.size(), 236);
  const QString dir = temp_dir();
  const QString plain = dir + "/plain.pdf";
  fixtures::write_file(plain, fixtures::blank_pdf(612, 792, 2));
  // Before it: a file without a form, and a file with a form of its own.
  const QStringList firsts = {plain, corpus_file(QStringLiteral("forms/pdflatex-forms.pdf"))};
  for (const QString& first : firsts) {
    if (first.isEmpty())
      continue;
    SCOPED_TRACE(first.toStdString());
    const QJsonArray own = probe(first).value("fields").toArray();
    PdfDocument doc;
    doc.open_pdf(first);
    doc.insert_pdf_file(form);
    const QString out = dir + "/merged.pdf";
    fixtures::write_file(out, doc.output_bytes());
    const QJsonArray merged = probe(out).value("fields").toArray();
    EXPECT_EQ(merged.size(), own.size() + fields.size());
    QSet<QString> names;
    for (const QJsonValue& v : merged)
      names.insert(v.toString());
    int missing = 0;
    for (const QJsonValue& v : fields)
      missing += names.contains(v.toString()) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "fields of the form lost in the merge";
  }
}
