// Saving and loading the project archive: round trip, format of project.json, entry order,
// the replacing save and its failure path, schema and page-count rules, asset names.
#include "core/platform/errors.h"
#include "core/project/project.h"
#include "support/pdf_fixtures.h"
#include "zip_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

QVariantList rgb(double r, double g, double b) { return {r, g, b}; }

// A three-page document with overlays on pages 1 and 3 (accented text, nested lists).
std::unique_ptr<PdfDocument> sample_document() {
  // Three different page sizes, so a page restored in the wrong place or with its sides swapped
  // shows up in the width and height checks.
  auto doc = std::make_unique<PdfDocument>();
  doc->open_bytes(fixtures::make_pdf({{595, 842, {}, {}}, {842, 595, {}, {}}, {300, 400, {}, {}}}));
  // The text holds what a JSON writer can get wrong: accents, a dash, a line break and double
  // quotes. The image record names sig_1.png, the one asset the round trip expects back.
  doc->set_page_items(
      0,
      {QVariantMap{{"type", "textbox"},
                   {"rect", QVariantList{10.5, 20.0, 190.25, 44.0}},
                   {"text", QString::fromUtf8("Perché è così — città\nseconda riga \"citata\"")},
                   {"font", "helv"},
                   {"size", 12.0},
                   {"color", rgb(0.0784, 0.0784, 0.5882)}},
       QVariantMap{{"type", "image"}, {"rect", QVariantList{1, 2, 3, 4}}, {"asset", "sig_1.png"}}});
  // Indexes count from 0, so this is page 3 and page 2 (index 1) stays bare. Other tests rely on
  // that: they expect no overlay entry for it, or add a highlight there and look for exactly one
  // item. The true and null values carry those two JSON types through the round trip.
  doc->set_page_items(
      2, {QVariantMap{{"type", "ink"},
                      {"strokes",
                       QVariantList{QVariantList{QVariantList{100, 200}, QVariantList{110, 260}}}},
                      {"color", rgb(0, 0, 0.55)},
                      {"width", 1.6},
                      {"flag", true},
                      {"none", QVariant::fromValue(nullptr)}}});
  return doc;
}

// GoogleTest builds a new fixture for each test, so each gets its own temporary folder, removed
// with it. That is why file names can repeat between tests, and why a search for *.tmp finds only
// what the test's own saves left behind.
class ProjectArchive : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  // Returns the full path so that a hand-made archive can go straight to load_project.
  QString write(const QString& name, const QByteArray& bytes) const {
    fixtures::write_file(path(name), bytes);
    return path(name);
  }
};

TEST_F(ProjectArchive, RoundTripKeepsIdsSizesRecordsAndAssets) {
  auto doc = sample_document();
  // The length 9 counts the byte 0x89 plus the eight characters of "PNG fake". No record names
  // unused.png, so used_assets drops it here; save_project itself writes whatever map it is given,
  // as the entry order test shows.
  const AssetMap assets{{"sig_1.png", QByteArray("\x89PNG fake", 9)}, {"unused.png", "x"}};
  const QString first = path("lavoro.morvena");
  save_project(first, *doc, used_assets(doc->pages(), assets));

  LoadedProject loaded = load_project(first);
  // An assertion rather than an expectation: the loop below indexes three pages and must not run
  // on a shorter list.
  ASSERT_EQ(loaded.doc->pages().size(), 3);
  EXPECT_EQ(loaded.doc->source_name(), first);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.doc->page(i).id, doc->page(i).id);
    EXPECT_DOUBLE_EQ(loaded.doc->page(i).width, doc->page(i).width);
    EXPECT_DOUBLE_EQ(loaded.doc->page(i).height, doc->page(i).height);
    // QVariant compares numbers by value, so the integers of the image's rect still match if
    // loading gives them back as another numeric type.
    EXPECT_EQ(loaded.doc->page(i).items, doc->page(i).items) << "page " << i;
  }
  EXPECT_EQ(loaded.doc->page(0).items[0].toMap()["text"].toString(),
            QString::fromUtf8("Perché è così — città\nseconda riga \"citata\""));
  EXPECT_EQ(loaded.assets, (AssetMap{{"sig_1.png", QByteArray("\x89PNG fake", 9)}}));

  // Saving the reopened project again writes the same description.
  const QString second = path("ancora.morvena");
  save_project(second, *loaded.doc, loaded.assets);
  // Only the description is compared, since working.pdf differs between writes in its /ID.
  // Equality needs ids, key order and number format to survive a load unchanged.
  EXPECT_EQ(ziptest::entry(second, "project.json").toStdString(),
            ziptest::entry(first, "project.json").toStdString());
  LoadedProject again = load_project(second);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(again.doc->page(i).items, doc->page(i).items);
}

TEST_F(ProjectArchive, ProjectJsonIsUtf8IndentedByOneSpace) {
  auto doc = sample_document();
  const QString out = path("p.morvena");
  save_project(out, *doc, {});
  const QByteArray json = ziptest::entry(out, "project.json");
  EXPECT_TRUE(json.contains(QString::fromUtf8("Perché è così — città").toUtf8()));
  EXPECT_FALSE(json.contains("\\u00e9"));
  EXPECT_TRUE(json.contains("\\n")); // the line break inside the text stays escaped
  // Splitting at raw line breaks is sound because the one inside the text is written as backslash
  // and n.
  const QList<QByteArray> lines = json.split('\n');
  EXPECT_EQ(lines[0], "{");
  // Keys keep the order they are written in; sorted by name, app_version would come before schema.
  EXPECT_EQ(lines[1], " \"schema\": 1,");
  EXPECT_EQ(lines[2], " \"app_version\": \"1.0\",");
  EXPECT_EQ(lines[3], " \"pages\": [");
  EXPECT_EQ(lines[4], "  {");
  EXPECT_EQ(lines[5], "   \"id\": \"" + doc->page(0).id.toUtf8() + "\",");
  // A whole number is written without a decimal part: 595, not 595.0.
  EXPECT_EQ(lines[6], "   \"width\": 595,");
  // One space per level: the page id is a key of overlays, at depth 2, and its first record opens
  // at depth 3.
  EXPECT_TRUE(json.contains("\n  \"" + doc->page(2).id.toUtf8() + "\": [\n   {\n"));
  // Only pages with overlays have an entry.
  EXPECT_FALSE(json.contains("\"" + doc->page(1).id.toUtf8() + "\": ["));
}

TEST_F(ProjectArchive, PagesWithoutOverlaysGiveAnEmptyOverlaysObject) {
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(612, 792, 2));
  const QString out = path("vuoto.morvena");
  save_project(out, doc, {});
  // Also fixes overlays as the last key and the closing brace as the last byte, with no line break
  // after it.
  EXPECT_TRUE(ziptest::entry(out, "project.json").endsWith(" \"overlays\": {}\n}"));
}

namespace {
// Cuts the trailer's pair of hex strings, so "/ID [<3a1f><9c02>]" disappears and the rest stays.
// Latin-1 maps each byte to one character and back, which keeps binary streams intact; decoding as
// UTF-8 would damage them.
QByteArray without_id(QByteArray pdf) {
  static const QRegularExpression id(
      QStringLiteral(R"(/ID\s*\[\s*<[0-9a-fA-F]*>\s*<[0-9a-fA-F]*>\s*\])"));
  return QString::fromLatin1(pdf).replace(id, QString()).toLatin1();
}
} // namespace

TEST_F(ProjectArchive, EntriesInOrderAllDeflated) {
  auto doc = sample_document();
  const QString out = path("ordine.morvena");
  // Given with b.png first, yet expected with a/c.png first: assets are written in name order, not
  // in the order of this list.
  save_project(out, *doc, {{"b.png", "bbbb"}, {"a/c.png", "cccc"}});
  const QList<ziptest::Listed> entries = ziptest::list(out);
  QStringList names;
  for (const auto& e : entries) {
    names << e.name;
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name.toStdString();
  }
  EXPECT_EQ(names, (QStringList{"project.json", "working.pdf", "assets/a/c.png", "assets/b.png"}));
  // qpdf stamps each write with a fresh /ID (it depends on the clock): compare without it.
  EXPECT_EQ(without_id(ziptest::entry(out, "working.pdf")), without_id(doc->tobytes()));
  EXPECT_TRUE(
      QDir(QFileInfo(out).path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProjectArchive, SavingOverAProjectReplacesIt) {
  auto doc = sample_document();
  const QString out = path("p.morvena");
  save_project(out, *doc, {});
  doc->set_page_items(1, {QVariantMap{{"type", "highlight"}, {"rect", QVariantList{1, 1, 5, 5}}}});
  save_project(out, *doc, {});
  // The first save had no items on this page, so a count of 1 can only come from the second.
  EXPECT_EQ(load_project(out).doc->page(1).items.size(), 1);
  EXPECT_TRUE(
      QDir(QFileInfo(out).path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProjectArchive, InterruptedSaveLeavesTheOldFileReadable) {
  auto doc = sample_document();
  const QString out = path("p.morvena");
  save_project(out, *doc, {});
  const QByteArray before = fixtures::read_file(out);

  doc->set_page_items(1, {QVariantMap{{"type", "highlight"}, {"rect", QVariantList{1, 1, 5, 5}}}});
  // Set inside the hook and checked after the throw, so it also proves that the hook ran.
  bool hook_saw_full_tmp = false;
  EXPECT_THROW(save_project(out, *doc, {},
                            [&](const QString& tmp) {
                              // The whole new archive is on disk before anything is renamed.
                              hook_saw_full_tmp = ziptest::list(tmp).size() == 2 &&
                                                  tmp.startsWith(out + ".") && tmp.endsWith(".tmp");
                              // Stands for a failure at the last moment before the replacement.
                              // The error must reach the caller, and the temporary file must be
                              // gone afterwards.
                              throw MorvenaError("interrotto");
                            }),
               MorvenaError);
  EXPECT_TRUE(hook_saw_full_tmp);
  // Byte equality shows the old archive was not touched; the load below confirms that the
  // highlight never got in.
  EXPECT_EQ(fixtures::read_file(out), before);
  EXPECT_TRUE(load_project(out).doc->page(1).items.isEmpty());
  EXPECT_TRUE(
      QDir(QFileInfo(out).path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ProjectArchive, SaveIntoAMissingFolderFailsAndWritesNothing) {
  auto doc = sample_document();
  const QString out = path("manca/p.morvena");
  EXPECT_THROW(save_project(out, *doc, {}), MorvenaError);
  EXPECT_FALSE(QFileInfo::exists(path("manca")));
}

TEST_F(ProjectArchive, SchemaRules) {
  const QByteArray pdf = fixtures::blank_pdf(100, 200, 1);
  // A missing schema, 0 and 1 are read; 2 is above the current 1 and refused. Each description
  // lists one page, like the PDF: with another count the id p0 would be replaced and the check
  // below would fail.
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"pages":[{"id":"p0","width":100,"height":200}]})", true}, // no schema: read
      {R"({"schema":0,"pages":[{"id":"p0","width":100,"height":200}]})", true},
      {R"({"schema":1,"pages":[{"id":"p0","width":100,"height":200}]})", true},
      {R"({"schema":2,"pages":[{"id":"p0","width":100,"height":200}]})", false},
  };
  for (const Case& c : cases) {
    const QString p =
        write("s.morvena", ziptest::build({{"project.json", c.json}, {"working.pdf", pdf}}));
    if (c.ok) {
      EXPECT_EQ(load_project(p).doc->page(0).id, "p0") << c.json;
    } else {
      // Caught by hand because EXPECT_THROW would not let the test compare the message.
      try {
        load_project(p);
        ADD_FAILURE() << "schema 2 was read";
      } catch (const MorvenaError& e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8(
                      "Il progetto è stato creato con una versione più recente di Morvena."));
      }
    }
  }
}

TEST_F(ProjectArchive, PageCountMismatchGivesFreshPagesWithoutOverlays) {
  // Four pages described against five in the PDF. The width of 1 differs from the real 300, so the
  // checks can tell which source was used.
  const QByteArray json =
      R"({"schema":1,"pages":[{"id":"p0","width":1,"height":1},{"id":"p1","width":1,"height":1},)"
      R"({"id":"p2","width":1,"height":1},{"id":"p3","width":1,"height":1}],)"
      R"("overlays":{"p0":[{"type":"highlight","rect":[0,0,1,1]}]}})";
  const QString p = write(
      "m.morvena",
      ziptest::build({{"project.json", json}, {"working.pdf", fixtures::blank_pdf(300, 400, 5)}}));
  LoadedProject loaded = load_project(p);
  ASSERT_EQ(loaded.doc->pages().size(), 5);
  for (const PageModel& m : loaded.doc->pages()) {
    EXPECT_TRUE(m.items.isEmpty());
    // Fresh ids are 36 characters long, the length of a UUID without braces (32 hex digits and 4
    // hyphens), and so cannot be mistaken for p0 to p3.
    EXPECT_FALSE(m.id.startsWith("p"));
    EXPECT_EQ(m.id.size(), 36);
    EXPECT_DOUBLE_EQ(m.width, 300);
  }
}

TEST_F(ProjectArchive, AssetNamesKeepTheirFoldersAndFolderEntriesAreSkipped) {
  // The description names both assets because loading skips those no record uses. The "assets/"
  // prefix is removed and the inner folder kept, so assets/firme/a.png becomes firme/a.png;
  // altro/b.png lies outside the prefix and is left out.
  const QString p = write(
      "a.morvena",
      ziptest::build({{"project.json", ziptest::project_json_using({"firme/a.png", "sig_x.png"})},
                      {"working.pdf", fixtures::blank_pdf(100, 200, 1)},
                      {"assets/", {}, true},
                      {"assets/firme/", {}, true},
                      {"assets/firme/a.png", "AAA"},
                      {"assets/sig_x.png", "XX"},
                      {"altro/b.png", "B"}}));
  const LoadedProject loaded = load_project(p);
  EXPECT_EQ(loaded.assets, (AssetMap{{"firme/a.png", "AAA"}, {"sig_x.png", "XX"}}));
}

TEST(UsedAssets, OnlyImageRecordsNamingAKnownAsset) {
  QList<PageModel> pages(2);
  // Of these three only a.png counts: b.png belongs to a textbox, and missing.png is not in the
  // map.
  pages[0].items = {QVariantMap{{"type", "image"}, {"asset", "a.png"}},
                    QVariantMap{{"type", "textbox"}, {"asset", "b.png"}},
                    QVariantMap{{"type", "image"}, {"asset", "missing.png"}}};
  // The second use of a.png adds nothing, as the result is keyed by name. d.png is in the map but
  // no record names it.
  pages[1].items = {QVariantMap{{"type", "image"}, {"asset", "c.png"}},
                    QVariantMap{{"type", "image"}, {"asset", "a.png"}}};
  const AssetMap all{{"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}, {"d.png", "D"}};
  EXPECT_EQ(used_assets(pages, all), (AssetMap{{"a.png", "A"}, {"c.png", "C"}}));
  EXPECT_TRUE(used_assets({}, all).isEmpty());
}

TEST(ProjectPaths, ProjectExtensionInAnyCase) {
  // Only the end of the name decides, so a.morvena.pdf is not a project.
  EXPECT_TRUE(is_project_path("C:/lavori/a.morvena"));
  EXPECT_TRUE(is_project_path("/x/B.MORVENA"));
  EXPECT_FALSE(is_project_path("/x/a.pdf"));
  EXPECT_FALSE(is_project_path("/x/a.morvena.pdf"));
}

} // namespace
