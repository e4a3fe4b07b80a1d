// morvena-cli stamp, and the page-image and print files made from a baked copy.
#include "core/export/bake_test_util.h"

#include "core/document/test_util.h"
#include "core/export/bake_output.h"
#include "core/platform/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using doccore_test::run_cli;

namespace {

// One stamp run in its own temporary folder: a blank three-page PDF, the overlay JSON written byte
// for byte so that broken JSON can be tried too, and an empty assets folder. `out` is only a path
// here, so a file found there later was written by the command.
struct StampFiles {
  QTemporaryDir dir;
  QString in, overlays, out, assets;
  StampFiles(const QByteArray& json) {
    in = dir.filePath("in.pdf");
    overlays = dir.filePath("overlays.json");
    out = dir.filePath("out.pdf");
    assets = dir.filePath("assets");
    QDir().mkpath(assets);
    fixtures::write_file(in, fixtures::blank_pdf(300, 200, 3));
    fixtures::write_file(overlays, json);
  }
};

QByteArray png_bytes(QColor c) {
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(c);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return b;
}

TEST(StampCli, DrawsRecordsAndPrintsWarnings) {
  // The keys are page numbers counted from 1: the records under "3" are looked for at page index 2
  // below.
  StampFiles f(R"({"1": [{"type": "stamp", "kind": "dot", "rect": [10, 10, 50, 50],
                          "color": [0, 0, 1]}],
                   "3": [{"type": "image", "rect": [100, 20, 140, 60], "asset": "ok.png"},
                         {"type": "image", "rect": [0, 0, 9, 9], "asset": "../fuori.png"},
                         {"type": "image", "rect": [0, 0, 9, 9], "asset": "link.png"}]})");
  fixtures::write_file(QDir(f.assets).filePath("ok.png"), png_bytes(Qt::red));
  // This file sits beside the assets folder, so "../fuori.png" names a picture that does exist.
  // Its warning is for leaving the folder, not for a missing file.
  fixtures::write_file(f.dir.filePath("fuori.png"), png_bytes(Qt::green));
  // The link's own name is inside the assets folder but its target is outside, so a check of the
  // name alone would let it through.
  QFile::link(f.dir.filePath("fuori.png"), QDir(f.assets).filePath("link.png"));
  const auto r =
      run_cli({"stamp", f.in, "--overlays", f.overlays, "--assets", f.assets, "-o", f.out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonArray warnings = QJsonDocument::fromJson(r.out.toUtf8()).array();
  EXPECT_EQ(warnings, (QJsonArray{"Pagina 3: immagine '../fuori.png' mancante",
                                  "Pagina 3: immagine 'link.png' mancante"}));
  const QByteArray out = fixtures::read_file(f.out);
  // One pixel per point, counted from the top left: the dot's rect 10..50 has its centre at (30,
  // 30), the image's rect 100..140 by 20..60 at (120, 40).
  EXPECT_EQ(render_pdf_page(out, 0, 1).pixelColor(30, 30), QColor(0, 0, 255));
  EXPECT_EQ(render_pdf_page(out, 2, 1).pixelColor(120, 40), QColor(255, 0, 0));
}

TEST(StampCli, ErrorsAndUsage) {
  struct Case {
    const char* name;
    QByteArray json;
    bool drop_out;
    int code;
  };
  // Bad overlay content ends with 1, a missing option with 2. The input has three pages, so "4" is
  // the first page number out of range.
  const std::vector<Case> cases = {
      {"page out of range", R"({"4": []})", false, 1},
      {"page not a number", R"({"uno": []})", false, 1},
      {"not JSON", "{", false, 1},
      {"records not a list", R"({"1": {}})", false, 1},
      {"no output", R"({})", true, 2},
  };
  for (const Case& c : cases) {
    StampFiles f(c.json);
    QStringList args{"stamp", f.in, "--overlays", f.overlays};
    if (!c.drop_out)
      args << "-o" << f.out;
    const auto r = run_cli(args);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_FALSE(QFile::exists(f.out)) << c.name;
    if (c.code == 1) {
      EXPECT_EQ(r.err.trimmed().count('\n'), 0) << c.name << ": " << r.err.toStdString();
    }
  }
}

TEST(PageImages, NamesFormatsAndCancel) {
  auto doc = baketest::blank_doc(3, 144, 72);
  const QByteArray pdf = baked_copy(*doc, {});
  QTemporaryDir dir;
  EXPECT_EQ(export_page_images(pdf, dir.path(), "doc", "PNG", 144), 3);
  const QImage first(dir.filePath("doc_pagina_001.png"));
  // 144 x 72 points at 144 dpi are two pixels per point, hence 288 x 144.
  EXPECT_EQ(first.size(), QSize(288, 144));
  EXPECT_TRUE(QFile::exists(dir.filePath("doc_pagina_003.png")));

  QList<int> seen;
  const int n =
      export_page_images(pdf, dir.path(), "../fuori/doc", "JPEG", 72, [&](int done, int total) {
        seen.append(done);
        return done < 1;
      });
  EXPECT_EQ(n, 1);
  // The call with 0 returns true and lets the first page go; the call with 1 returns false and
  // stops the export there. One more call still arrives with 3, the page total, so the last value
  // seen does not tell how many images were written; the return value does.
  EXPECT_EQ(seen, (QList<int>{0, 1, 3}));
  EXPECT_TRUE(QFile::exists(dir.filePath("doc_pagina_001.jpg")));
}

TEST(PageImages, AFailedPageLeavesNoImageWhateverTheWorkers) {
  auto doc = baketest::blank_doc(7, 144, 72);
  const QByteArray pdf = baked_copy(*doc, {});
  for (const int jobs : {1, 4}) {
    QTemporaryDir dir;
    // A folder where page 5's image goes: that write fails, the others may already be done.
    ASSERT_TRUE(QDir(dir.path()).mkdir("doc_pagina_005.png"));
    EXPECT_THROW(
        export_page_images(pdf, dir.path(), "doc", "PNG", 72, {}, QStringLiteral("_pagina_"), jobs),
        MorvenaError);
    // QDir::Files leaves out the folder that blocks page 5, so an empty list means that images
    // finished before the failure were removed again.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << jobs << ": " << left.join(' ').toStdString();
    // And with workers every page is written, in full, under its own number.
    QTemporaryDir ok;
    EXPECT_EQ(
        export_page_images(pdf, ok.path(), "doc", "PNG", 72, {}, QStringLiteral("_pagina_"), jobs),
        7);
    for (int i = 1; i <= 7; ++i)
      EXPECT_EQ(
          QImage(ok.filePath(QStringLiteral("doc_pagina_%1.png").arg(i, 3, 10, QChar('0')))).size(),
          QSize(144, 72))
          << i;
  }
}

TEST(PrintFile, KeptInTheTemporaryFolder) {
  const QString path = write_print_file("%PDF-1.7 prova");
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("morvena_stampa_"));
  EXPECT_TRUE(path.endsWith(".pdf"));
  EXPECT_EQ(fixtures::read_file(path), QByteArray("%PDF-1.7 prova"));
  // The print file outlives the call that wrote it, so the test has to delete it.
  QFile::remove(path);
}

} // namespace
