// The outline read from documents and written back, judged by readers others wrote: pypdf's
// outline and mutool's, for corpus files with bookmarks and for outlines built here; and
// bookmarks kept through extraction, splitting, merging, the export and a project.
#include "core/document/document.h"
#include "core/document/test_util.h"
#include "core/export/bake.h"
#include "core/outline/outline.h"
#include "core/platform/errors.h"
#include "core/project/project.h"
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

// pypdf's outline of a file, flattened in reading order: one object per item with depth,
// title, page (0-based, -1 for none), kind, count (/Count or 0), color ([] for none), flags.
QJsonArray pypdf_outline(const QString& path, const QString& password = {}) {
  // pypdf puts an item's children in a list right after the item, so walk goes one level deeper at
  // a list and writes a record for anything else. A destination without a page becomes -1, which
  // is what flatten writes for a record without a destination. Colours are rounded to three places
  // so that float noise does not show.
  static const char* script = R"PY(
import json, sys, pypdf
r = pypdf.PdfReader(sys.argv[1])
if r.is_encrypted:
    r.decrypt(sys.argv[2])
out = []
def walk(items, depth):
    for it in items:
        if isinstance(it, list):
            walk(it, depth + 1)
            continue
        try:
            page = r.get_destination_page_number(it)
        except Exception:
            page = -1
        if page is None:
            page = -1
        c = it.get('/C')
        out.append({'depth': depth, 'title': it.title, 'page': page,
                    'kind': str(it.typ) if it.get('/Page') is not None else '',
                    'count': int(it.get('/Count', 0)),
                    'color': [round(float(x), 3) for x in c] if c is not None else [],
                    'flags': int(it.get('/F', 0))})
walk(r.outline, 0)
print(json.dumps(out))
)PY";
  QProcess p;
  // With -c the first extra argument is sys.argv[1], so the path and the password arrive as
  // argv[1] and argv[2]. An empty password is still passed and keeps its place.
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QString::fromUtf8(script), path, password});
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  // A failed run is recorded above but does not stop the test: output that is not JSON becomes an
  // empty array, and the caller goes on to compare that.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// mutool's outline of a file: "[depth] [+|-||] title -> page" per item ("+" closed with
// children, "-" open with children, "|" none; page 1-based, 0 for none).
QStringList mutool_outline(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("mutool"), {QStringLiteral("show"), path, QStringLiteral("outline")});
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  QStringList lines;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    if (line.isEmpty())
      continue;
    int depth = 0;
    // Column 0 holds the sign and the tabs follow it. A top-level item already has one tab, which
    // is why the depth written below is one less than the count.
    while (1 + depth < line.size() && line.at(1 + depth) == QLatin1Char('\t'))
      ++depth;
    const QString rest = line.mid(1 + depth);
    // Searched from the end, so that quotes inside a title stay part of it.
    const qsizetype close = rest.lastIndexOf(QLatin1Char('"'));
    // The opening quote is at 0. For "Web" in quotes the closing one is at 4, so the title is the
    // 3 characters from 1.
    const QString title = rest.mid(1, close - 1);
    // Skips the closing quote and the tab that follows it.
    const QString target = rest.mid(close + 2);
    int page = 0;
    // "#page=5&view=Fit" gives 5. A web address or an item without a target does not start this
    // way and stays 0.
    if (target.startsWith(QLatin1String("#page=")))
      page = target.mid(6).section(QLatin1Char('&'), 0, 0).toInt();
    lines << QStringLiteral("%1 %2 %3 -> %4").arg(depth - 1).arg(line.at(0)).arg(title).arg(page);
  }
  return lines;
}

// Our records flattened as pypdf_outline flattens its own.
void flatten(const QVariantList& items, int depth, QJsonArray& out) {
  // The parent goes in before its children, which is the order in which pypdf's walk meets them,
  // so the two arrays can be compared position by position.
  for (const QVariant& v : items) {
    const QVariantMap item = v.toMap();
    const QVariantMap dest = item.value("dest").toMap();
    // An item with no destination gets page -1, whether it is a plain heading or a web link.
    out.append(QJsonObject{{"depth", depth},
                           {"title", item.value("title").toString()},
                           {"page", dest.isEmpty() ? -1 : dest.value("page").toInt()}});
    flatten(item.value("children").toList(), depth + 1, out);
  }
}

// Top-level items have depth 0, as in the pypdf script.
QJsonArray ours_flat(const QVariantList& items) {
  QJsonArray out;
  flatten(items, 0, out);
  return out;
}

// Keeps only the three fields that flatten writes; with kind, count, colour or flags left in, the
// objects would never be equal to ours.
QJsonArray theirs_flat(const QJsonArray& pypdf) {
  QJsonArray out;
  for (const QJsonValue& v : pypdf) {
    const QJsonObject o = v.toObject();
    out.append(QJsonObject{
        {"depth", o.value("depth")}, {"title", o.value("title")}, {"page", o.value("page")}});
  }
  return out;
}

// Returns an empty path both when there is no corpus and when this one file is missing from it, so
// callers test a single value before opening.
QString corpus_file(const QString& relative) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    return {};
  const QString path = corpus + "/" + relative;
  return QFileInfo::exists(path) ? path : QString();
}

QVariantMap bookmark(const QString& title, int page, QVariantMap dest = {},
                     QVariantList children = {}) {
  // The page argument replaces any page in dest. The kind is filled in only when absent, so a
  // plain bookmark becomes an XYZ destination without a position or zoom.
  dest.insert("page", page);
  if (!dest.contains("kind"))
    dest.insert("kind", "XYZ");
  return {{"title", title}, {"dest", dest}, {"children", children}};
}

// Six pages of 400 × 500 points.
QString six_pages(const QString& dir) {
  const QString path = QDir(dir).filePath("six.pdf");
  // The pages are numbered 0 to 5 in the records, so 6 is the first page that does not exist.
  fixtures::write_file(path, fixtures::blank_pdf(400, 500, 6));
  return path;
}

// An outline using every feature: scripts, nesting, closed and open items, colour and style,
// each kind of destination, a heading that goes nowhere and a link to the web.
QVariantList rich_outline() {
  // Read in order, the whole outline has ten items: the chapter is 0, the closed item 3, the
  // heading 6 and the web link 9, each of the first three followed by its two children. The test
  // of the written file looks items up by these positions.
  QVariantMap chapter =
      bookmark(QString::fromUtf8("第一章 はじめに"), 0,
               {{"kind", "XYZ"}, {"left", 10}, {"top", 480}, {"zoom", 2}},
               {bookmark(QString::fromUtf8("Ελληνικά"), 1, {{"kind", "Fit"}}),
                bookmark(QString::fromUtf8("العربية"), 2, {{"kind", "FitH"}, {"top", 300}})});
  chapter.insert("open", true);
  chapter.insert("bold", true);
  chapter.insert("color", QVariantList{1.0, 0.0, 0.5});
  // No "open" key is set here, and the item is written closed.
  QVariantMap closed =
      bookmark(QString::fromUtf8("Закрытая глава"), 3,
               {{"kind", "FitR"}, {"left", 1}, {"bottom", 2}, {"right", 300}, {"top", 400}},
               {bookmark("FitV", 4, {{"kind", "FitV"}, {"left", 5}}),
                bookmark("FitB", 5, {{"kind", "FitB"}})});
  closed.insert("italic", true);
  // Has children but neither a destination nor an action, so readers must show it without a page.
  QVariantMap heading{
      {"title", QString::fromUtf8("Appendix 😀")},
      {"open", true},
      {"children", QVariantList{bookmark("FitBH", 5, {{"kind", "FitBH"}, {"top", 7}}),
                                bookmark("FitBV", 4, {{"kind", "FitBV"}, {"left", 8}})}}};
  QVariantMap web{{"title", "Web"},
                  {"action", QVariantMap{{"type", "URI"}, {"uri", "https://example.org/a"}}}};
  return {chapter, closed, heading, web};
}

// The records without the item ids (which change when a document is written again).
QVariantList without_ids(QVariantList items) {
  for (QVariant& v : items) {
    QVariantMap m = v.toMap();
    m.remove("id");
    // Also gives an empty child list to a record that had none, so both sides of a comparison end
    // up with the same keys.
    m.insert("children", without_ids(m.value("children").toList()));
    // toMap returned a copy, so the changed record has to be put back into the list.
    v = m;
  }
  return items;
}

} // namespace

TEST(Outline, CorpusOutlinesReadAsPypdfReadsThem) {
  struct Case {
    const char* file;
    const char* password;
    // A lower bound on the items found: without it, two readers that both found nothing would
    // agree and the case would pass.
    int at_least;
  };
  const Case cases[] = {
      {"annots/latex-outline-links.pdf", "", 9}, // named destinations
      {"large/geotopo-117p.pdf", "", 35},        // nesting, German titles
      {"large/freeculture-352p.pdf", "", 10},    // a long book
      {"text/japanese-acrobat.pdf", "", 1},      //
      {"misc/pdfa1b-verapdf-pass.pdf", "", 7},   // items that go nowhere, colour
      {"encrypted/rc4-40-user.pdf", "view", 1},  // protected
  };
  if (fixtures::corpus_dir().isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PYTHON_MODULE("pypdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = corpus_file(c.file);
    // A corpus that lacks this file still lets the others be checked.
    if (path.isEmpty())
      continue;
    PdfDocument doc;
    doc.open_pdf(path, QString::fromUtf8(c.password));
    const QVariantList ours = doc.outline();
    EXPECT_GE(outline::count(ours), c.at_least);
    // Compares depth, title and page alone, after both outlines have been flattened.
    EXPECT_EQ(ours_flat(ours), theirs_flat(pypdf_outline(path, QString::fromUtf8(c.password))));
  }
}

TEST(Outline, AWrittenOutlineReadsBackInPypdfAndMutool) {
  REQUIRE_PYTHON_MODULE("pypdf");
  REQUIRE_PROGRAM("mutool");
  REQUIRE_PROGRAM("qpdf");
  const QString dir = temp_dir();
  PdfDocument doc;
  doc.open_pdf(six_pages(dir));
  // The outline is set on the open document first; the file written below is what the other
  // programs read.
  doc.set_outline(rich_outline());
  const QString out = QDir(dir).filePath("out.pdf");
  doc.write_checked_output(out);
  QProcess check;
  // qpdf checks the structure of the file apart from the outline. Its exit code is 0 only without
  // errors or warnings.
  check.start("qpdf", {"--check", out});
  check.waitForFinished(60000);
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().constData();

  // Our own reading gives back what was written.
  PdfDocument again;
  again.open_pdf(out);
  // Both sides are read through outline(), so they have the same form; the ids are removed because
  // writing the file changes them.
  EXPECT_EQ(without_ids(again.outline()), without_ids(doc.outline()));
  const QVariantMap first = again.outline().at(0).toMap();
  // Checks against literal values as well, since the comparison above would also hold if both
  // documents had lost the same field.
  EXPECT_EQ(
      first.value("dest").toMap(),
      (QVariantMap{{"page", 0}, {"kind", "XYZ"}, {"left", 10.0}, {"top", 480.0}, {"zoom", 2.0}}));

  const QJsonArray theirs = pypdf_outline(out);
  // Four top-level items and six children. The positions used below depend on this number.
  ASSERT_EQ(theirs.size(), 10);
  auto at = [&](int i) { return theirs.at(i).toObject(); };
  EXPECT_EQ(at(0).value("title").toString(), QString::fromUtf8("第一章 はじめに"));
  EXPECT_EQ(at(0).value("color").toArray(), (QJsonArray{1, 0, 0.5}));
  // The style is a bit field in which 1 is italic and 2 is bold: the bold chapter gives 2, the
  // italic closed item 1.
  EXPECT_EQ(at(0).value("flags").toInt(), 2);
  EXPECT_EQ(at(0).value("count").toInt(), 2); // open: two visible children
  EXPECT_EQ(at(1).value("depth").toInt(), 1);
  EXPECT_EQ(at(1).value("kind").toString(), "/Fit");
  EXPECT_EQ(at(2).value("title").toString(), QString::fromUtf8("العربية"));
  EXPECT_EQ(at(2).value("kind").toString(), "/FitH");
  EXPECT_EQ(at(3).value("kind").toString(), "/FitR");
  // The sign tells closed from open, and the size is the number of items that opening it would
  // show.
  EXPECT_EQ(at(3).value("count").toInt(), -2); // closed
  EXPECT_EQ(at(3).value("flags").toInt(), 1);
  EXPECT_EQ(at(4).value("page").toInt(), 4);
  EXPECT_EQ(at(5).value("kind").toString(), "/FitB");
  EXPECT_EQ(at(6).value("title").toString(), QString::fromUtf8("Appendix 😀"));
  // The heading leads nowhere, yet it stays in the outline and keeps its children.
  EXPECT_EQ(at(6).value("page").toInt(), -1);
  EXPECT_EQ(at(7).value("kind").toString(), "/FitBH");
  EXPECT_EQ(at(8).value("kind").toString(), "/FitBV");

  const QStringList mutool = mutool_outline(out);
  // mutool counts pages from 1, so page 0 of the records shows as 1, and 0 stands for no page.
  // Sign "-" is the open chapter, "+" the closed one and "|" an item without children.
  const QStringList expected = {QString::fromUtf8("0 - 第一章 はじめに -> 1"),
                                QString::fromUtf8("1 | Ελληνικά -> 2"),
                                QString::fromUtf8("1 | العربية -> 3"),
                                QString::fromUtf8("0 + Закрытая глава -> 4"),
                                QStringLiteral("1 | FitV -> 5"),
                                QStringLiteral("1 | FitB -> 6"),
                                QString::fromUtf8("0 - Appendix 😀 -> 0"),
                                QStringLiteral("1 | FitBH -> 6"),
                                QStringLiteral("1 | FitBV -> 5"),
                                QStringLiteral("0 | Web -> 0")};
  EXPECT_EQ(mutool, expected);
}

TEST(Outline, NamedDestinationsStayNamedWhileTheyLeadToTheSamePage) {
  const QString path = corpus_file("annots/latex-outline-links.pdf");
  if (path.isEmpty())
    GTEST_SKIP() << "corpus not present";
  REQUIRE_PYTHON_MODULE("pypdf");
  PdfDocument doc;
  doc.open_pdf(path);
  QVariantList items = doc.outline();
  // Items 0 and 1 are both edited below: the first gets only a new title, the second a new page.
  ASSERT_GE(items.size(), 2);
  QVariantMap renamed = items[0].toMap();
  renamed.insert("title", "Renamed");
  items[0] = renamed;
  QVariantMap moved = items[1].toMap();
  QVariantMap dest = moved.value("dest").toMap();
  const QString name = dest.value("name").toString();
  // The second item must have a name to begin with, or its absence after the edit would prove
  // nothing.
  ASSERT_FALSE(name.isEmpty());
  dest.insert("page", 0); // the name leads elsewhere now: an explicit destination
  moved.insert("dest", dest);
  items[1] = moved;
  doc.set_outline(items);
  const QString out = QDir(temp_dir()).filePath("named.pdf");
  doc.write_checked_output(out);
  PdfDocument again;
  again.open_pdf(out);
  const QVariantList back = again.outline();
  EXPECT_EQ(back.at(0).toMap().value("title").toString(), "Renamed");
  // A new title does not touch the destination, so the name is still there after writing and
  // reading back.
  EXPECT_EQ(back.at(0).toMap().value("dest").toMap().value("name"),
            items.at(0).toMap().value("dest").toMap().value("name"));
  // The name would still lead to the old page, so it is dropped and the page is written directly.
  EXPECT_FALSE(back.at(1).toMap().value("dest").toMap().contains("name"));
  EXPECT_EQ(back.at(1).toMap().value("dest").toMap().value("page").toInt(), 0);
  const QJsonArray theirs = pypdf_outline(out);
  EXPECT_EQ(theirs.at(0).toObject().value("title").toString(), "Renamed");
  // pypdf resolves the name itself and must reach the page that the record held before the file
  // was written.
  EXPECT_EQ(theirs.at(0).toObject().value("page").toInt(),
            items.at(0).toMap().value("dest").toMap().value("page").toInt());
  EXPECT_EQ(theirs.at(1).toObject().value("page").toInt(), 0);
}

TEST(Outline, BadRecordsAreRefusedWithNothingChanged) {
  const QString dir = temp_dir();
  PdfDocument doc;
  doc.open_pdf(six_pages(dir));
  // A valid outline comes first, so that a refused one has something it could damage.
  doc.set_outline({bookmark("Kept", 1)});
  // Taken after the valid change. If a refused outline altered the number, the document would
  // count as changed.
  const int generation = doc.generation();
  QVariantList deep = {bookmark("leaf", 0)};
  // Wraps the leaf 70 times, giving 71 levels, more than set_outline accepts.
  for (int i = 0; i < 70; ++i)
    deep = {bookmark("level", 0, {}, deep)};
  // Each list has one thing wrong: a page just past the last (6 of 0 to 5), a negative page, an
  // unknown kind, colour parts above 1, two colour parts instead of three, an entry that is no
  // record, a bad page in a child below a valid parent, and too many levels.
  const QVariantList bad[] = {
      {bookmark("Far", 6)},
      {bookmark("Negative", -1)},
      {bookmark("Odd", 0, {{"kind", "Zoomed"}})},
      {QVariantMap{{"title", "Colour"}, {"color", QVariantList{1, 2, 3}}}},
      {QVariantMap{{"title", "Colour"}, {"color", QVariantList{1, 0}}}},
      {QVariant(QStringLiteral("not an item"))},
      {bookmark("ok", 0, {}, {bookmark("Far child", 99)})},
      deep,
  };
  for (const QVariantList& items : bad) {
    EXPECT_THROW(doc.set_outline(items), ArgumentError);
    EXPECT_EQ(doc.generation(), generation);
    // ASSERT, because the next line reads item 0.
    ASSERT_EQ(doc.outline().size(), 1);
    EXPECT_EQ(doc.outline().at(0).toMap().value("title").toString(), "Kept");
  }
  // An empty list is valid, unlike the ones above, and removes the outline.
  doc.set_outline({});
  EXPECT_TRUE(doc.outline().isEmpty());
}

TEST(Outline, ADamagedOutlineReadsAsFarAsItGoes) {
  // Item 2's /Next points back at item 1 (a loop); item 3 has no title.
  const QByteArray pdf =
      "%PDF-1.7\n"
      "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
      "4 0 obj << /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >> endobj\n"
      "5 0 obj << /Title (One) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >> endobj\n"
      "6 0 obj << /Title (Two) /Parent 4 0 R /Prev 5 0 R /Next 5 0 R /First 7 0 R /Last 7 0 R "
      "/Count 1 /Dest [99 /Fit] >> endobj\n"
      "7 0 obj << /Parent 6 0 R /Dest [0 /XYZ null null null] >> endobj\n"
      "trailer << /Root 1 0 R /Size 8 >>\n%%EOF\n";
  const QString path = QDir(temp_dir()).filePath("loop.pdf");
  // The text has no cross-reference table, so the objects must be found by scanning the file
  // before the outline can be read.
  fixtures::write_file(path, pdf);
  PdfDocument doc;
  doc.open_pdf(path);
  const QVariantList items = doc.outline();
  // The chain One, Two, One is cut when it returns to an item already read, so each is listed once
  // and reading ends.
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items.at(1).toMap().value("title").toString(), "Two");
  EXPECT_FALSE(items.at(1).toMap().contains("dest")); // page 99 does not exist
  const QVariantList kids = items.at(1).toMap().value("children").toList();
  ASSERT_EQ(kids.size(), 1);
  // A missing title reads as empty, and the item is kept along with its destination.
  EXPECT_EQ(kids.at(0).toMap().value("title").toString(), "");
  // This destination gives the page as the number 0 where a reference to a page object is usual;
  // it is read as a page index.
  EXPECT_EQ(kids.at(0).toMap().value("dest").toMap().value("page").toInt(), 0);
}

TEST(Outline, BookmarksSurviveExtractSplitMergeExportAndAProject) {
  REQUIRE_PYTHON_MODULE("pypdf");
  const QString dir = temp_dir();
  PdfDocument doc;
  doc.open_pdf(six_pages(dir));
  // One bookmark on page 0, and one on page 3 with a child on page 4. The steps below cut or shift
  // the pages between these.
  doc.set_outline(
      {bookmark(QString::fromUtf8("Début"), 0), bookmark("Four", 3, {}, {bookmark("Five", 4)})});

  const QString extracted = QDir(dir).filePath("extract.pdf");
  doc.extract_pages({3, 4}, extracted);
  // Pages 3 and 4 become 0 and 1, and the bookmarks are renumbered with them. "Début" is gone
  // because its page was not extracted.
  EXPECT_EQ(theirs_flat(pypdf_outline(extracted)),
            (QJsonArray{QJsonObject{{"depth", 0}, {"title", "Four"}, {"page", 0}},
                        QJsonObject{{"depth", 1}, {"title", "Five"}, {"page", 1}}}));

  const QString a = QDir(dir).filePath("a.pdf"), b = QDir(dir).filePath("b.pdf");
  // The first file gets pages 0 and 1, the second pages 2 to 5, so "Début" goes to the first and
  // the other two bookmarks to the second.
  doc.split_at(2, a, b);
  EXPECT_EQ(
      theirs_flat(pypdf_outline(a)),
      (QJsonArray{QJsonObject{{"depth", 0}, {"title", QString::fromUtf8("Début")}, {"page", 0}}}));
  EXPECT_EQ(theirs_flat(pypdf_outline(b)).size(), 2);

  // Merged after another file: the bookmarks follow their pages.
  PdfDocument merged;
  const QString front = QDir(dir).filePath("front.pdf");
  fixtures::write_file(front, fixtures::blank_pdf(300, 300, 2));
  merged.open_pdf(front);
  // Inserted at index 2, after the two front pages, so destinations 0 and 1 of the extracted file
  // become 2 and 3.
  merged.insert_pdf_file(extracted, 2);
  EXPECT_EQ(ours_flat(merged.outline()),
            (QJsonArray{QJsonObject{{"depth", 0}, {"title", "Four"}, {"page", 2}},
                        QJsonObject{{"depth", 1}, {"title", "Five"}, {"page", 3}}}));

  // The export draws the overlays into a copy that keeps the outline.
  const QString exported = QDir(dir).filePath("export.pdf");
  fixtures::write_file(exported, baked_copy(doc, {}));
  // The outline of doc is the expected value: exporting must neither change it nor lose any of it
  // in the copy.
  EXPECT_EQ(theirs_flat(pypdf_outline(exported)), ours_flat(doc.outline()));

  // A project keeps the working copy, and with it the outline.
  const QString project = QDir(dir).filePath("work.morvena");
  save_project(project, doc, {});
  LoadedProject loaded = load_project(project);
  // The loaded copy is a document written and read again, so its ids may differ and are left out.
  EXPECT_EQ(without_ids(loaded.doc->outline()), without_ids(doc.outline()));

  // Turned pages carry their destinations; a deleted page's bookmark goes nowhere.
  doc.rotate_pages({0}, 90);
  EXPECT_EQ(doc.outline().at(0).toMap().value("dest").toMap().value("page").toInt(), 0);
  // Removes one page, starting at index 3: the page "Four" leads to. Page 4 moves down to 3.
  doc.remove_pages(3, 1);
  const QVariantList after = doc.outline();
  // The bookmark itself stays and loses only its destination, because removing it would take its
  // child away too.
  EXPECT_FALSE(after.at(1).toMap().contains("dest"));
  // "Five" is still under its parent and follows its page from 4 to 3.
  EXPECT_EQ(after.at(1)
                .toMap()
                .value("children")
                .toList()
                .at(0)
                .toMap()
                .value("dest")
                .toMap()
                .value("page")
                .toInt(),
            3);
}
