// morvena-cli images, image and add-image: JSON results, exit codes, nothing written on a
// failure, and images of the shared corpus moved with their stream untouched.
#include "core/content/image_objects.h"
#include "core/document/document.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"

#include "../core/content/image_fixtures.h"
#include "../core/text/text_edit_checks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

// Drives the image commands from listing to editing and back to listing, so that the JSON of one
// run gives the numbers to check the next. A generated page covers exact values and failures. The
// shared corpus then serves two wider checks: a moved image keeps its stream size, and the listing
// equals the one computed here through the document model. Both corpus tests are skipped without
// the corpus and demand a minimum number of files actually checked.
TEST(CliImages, ListEditAndAdd) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::image_page());
  const auto listed = run_cli({"images", in, "--page", "1"});
  ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(listed.out).array();
  ASSERT_EQ(list.size(), 2);
  const QJsonObject logo = list[1].toObject();
  EXPECT_EQ(logo["pixel_width"].toInt(), 4);
  EXPECT_EQ(logo["colorspace"].toString(), "DeviceRGB");
  // The left edge is at 20, the number the move below builds on.
  EXPECT_EQ(logo["box"].toArray()[0].toDouble(), 20);
  EXPECT_GT(logo["bytes"].toInt(), 0);
  // Without --page: every page, each with the same records.
  const auto every = run_cli({"images", in});
  ASSERT_EQ(every.code, 0) << every.err.toStdString();
  const QJsonArray pages = QJsonDocument::fromJson(every.out).array();
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(pages[0].toObject()["page"].toInt(), 1);
  // Without --page each page's records are wrapped in an object with its number; with --page the
  // bare array is printed.
  EXPECT_EQ(pages[0].toObject()["images"].toArray(), list);

  const QString moved = dir.filePath("moved.pdf");
  // The image is chosen by a point inside it, not by an index. Moving by 100,0 takes its left edge
  // from 20 to 120.
  const auto move =
      run_cli({"image", in, "--page", "1", "--at", "30,30", "--move", "100,0", "-o", moved});
  ASSERT_EQ(move.code, 0) << move.err.toStdString();
  const QJsonArray after =
      QJsonDocument::fromJson(run_cli({"images", moved, "--page", "1"}).out).array();
  ASSERT_EQ(after.size(), 2);
  // A small tolerance leaves room for rounding of the coordinates.
  EXPECT_NEAR(after[1].toObject()["box"].toArray()[0].toDouble(), 120, 0.05);
  // qpdf exits with 0 only when it finds neither errors nor warnings, so the edited file must be
  // well formed.
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", moved}), 0);

  const QString png = dir.filePath("p.png");
  fixtures::write_file(png, fixtures::png_bytes(10, 10, 0x00FF00));
  const QString added = dir.filePath("added.pdf");
  const auto add = run_cli({"add-image", in, "--page", "1", "--image", png, "--box",
                            "100,100,150,150", "--behind-text", "-o", added});
  ASSERT_EQ(add.code, 0) << add.err.toStdString();
  // The input still has its two images, as the move went to another file, so the added one makes
  // three.
  EXPECT_EQ(QJsonDocument::fromJson(run_cli({"images", added, "--page", "1"}).out).array().size(),
            3);
}

// A move asked to leave the page stops at its edge, the size unchanged, and the reported box
// is the one the file has; asked to go farther out from there, nothing changes.
TEST(CliImages, AMoveStopsAtThePageEdge) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::image_page());
  const QString moved = dir.filePath("moved.pdf");
  const auto move =
      run_cli({"image", in, "--page", "1", "--at", "30,30", "--move", "2000,-2000", "-o", moved});
  ASSERT_EQ(move.code, 0) << move.err.toStdString();
  const QJsonObject report = QJsonDocument::fromJson(move.out).object();
  EXPECT_TRUE(report["changed"].toBool());
  const QJsonArray edge{160, 0, 200, 30};
  EXPECT_EQ(report["box"].toArray(), edge);
  const QJsonArray after =
      QJsonDocument::fromJson(run_cli({"images", moved, "--page", "1"}).out).array();
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[1].toObject()["box"].toArray(), edge);
  // poppler draws the logo in the top-right corner, and nothing of it where it was.
  const QImage shown = text_edit_checks::poppler_page(fixtures::read_file(moved));
  ASSERT_FALSE(shown.isNull());
  EXPECT_GT(qRed(shown.pixel(180, 15)), 180);
  EXPECT_LT(qRed(shown.pixel(40, 35)), 190);

  const QString again = dir.filePath("again.pdf");
  const auto further =
      run_cli({"image", moved, "--page", "1", "--at", "180,15", "--move", "50,-10", "-o", again});
  ASSERT_EQ(further.code, 0) << further.err.toStdString();
  const QJsonObject second = QJsonDocument::fromJson(further.out).object();
  EXPECT_FALSE(second["changed"].toBool());
  EXPECT_EQ(second["box"].toArray(), edge);
}

// The issue's own case: a page turned by qpdf (/Rotate 90), its logo brought to the front
// and sent to the back from the command line, drawn by poppler where it was.
TEST(CliImages, RestackOnAPageTurnedByQpdf) {
  QTemporaryDir dir;
  const QString upright = dir.filePath("t.pdf");
  fixtures::write_file(upright, fixtures::image_page());
  const QString turned = dir.filePath("r.pdf");
  ASSERT_EQ(fixtures::run_program("qpdf", {upright, "--rotate=+90:1", turned}), 0);
  // The logo, at [20, 150, 60, 180] in PDF space, shows at [150, 20, 180, 60] once turned.
  const QRectF logo(QPointF(150, 20), QPointF(180, 60));
  const QImage before = text_edit_checks::poppler_page(fixtures::read_file(turned));
  ASSERT_FALSE(before.isNull());
  for (const QString& op : {QStringLiteral("--front"), QStringLiteral("--back")}) {
    SCOPED_TRACE(op.toStdString());
    const QString out = dir.filePath(op.mid(2) + ".pdf");
    const auto run = run_cli({"image", turned, "--page", "1", "--at", "165,40", op, "-o", out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_TRUE(report["changed"].toBool());
    EXPECT_EQ(report["box"].toArray(), (QJsonArray{150, 20, 180, 60}));
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0);
    const QImage after = text_edit_checks::poppler_page(fixtures::read_file(out));
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        if (!logo.adjusted(-1.5, -1.5, 1.5, 1.5).contains(QPointF(x + 0.5, y + 0.5)) &&
            after.pixel(x, y) != before.pixel(x, y))
          ++differing;
    EXPECT_EQ(differing, 0);
    // At the front the logo shows; at the back the full-page background covers it.
    const QRgb middle = after.pixel(165, 40);
    if (op == QStringLiteral("--front"))
      EXPECT_GT(qRed(middle), 180);
    else
      EXPECT_EQ(middle, after.pixel(100, 150));
  }
}

TEST(CliImages, FailuresWriteNothing) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::image_page());
  const QString not_image = dir.filePath("x.png");
  // The name ends in .png but the content is no picture, so the content has to decide.
  fixtures::write_file(not_image, "plain text, no picture");
  const QString out = dir.filePath("out.pdf");
  struct Case {
    QStringList args;
    int code;
  };
  // The first three are well-formed calls that fail on the page or the image. The last three are
  // usage errors: no action, two actions at once, and a box of two numbers. That last one also has
  // an unreadable image, and code 2 shows that the box is refused first.
  for (const Case& c : {
           Case{{"image", in, "--page", "1", "--at", "300,300", "--delete", "-o", out}, 1},
           Case{{"image", in, "--page", "1", "--at", "30,30", "--replace", not_image, "-o", out},
                1},
           Case{{"add-image", in, "--page", "1", "--image", not_image, "--box", "0,0,50,50", "-o",
                 out},
                1},
           Case{{"image", in, "--page", "1", "--at", "30,30", "-o", out}, 2},
           Case{{"image", in, "--page", "1", "--at", "30,30", "--front", "--back", "-o", out}, 2},
           Case{{"add-image", in, "--page", "1", "--image", not_image, "--box", "0,0", "-o", out},
                2},
       }) {
    const auto run = run_cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
    EXPECT_FALSE(run.err.trimmed().isEmpty());
    EXPECT_FALSE(QFile::exists(out));
  }
}

TEST(CliImages, CorpusImagesMoveWithTheirStreamUntouched) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  QStringList files;
  for (const QString& folder : {QStringLiteral("scanned"), QStringLiteral("misc")})
    for (const QString& name : QDir(corpus + "/" + folder).entryList({"*.pdf"}, QDir::Files))
      files << corpus + "/" + folder + "/" + name;
  QTemporaryDir dir;
  int checked = 0;
  bool moved_any = false;
  for (const QString& file : files) {
    const auto listed = run_cli({"images", file, "--page", "1"});
    if (listed.code != 0)
      continue;
    const QJsonArray list = QJsonDocument::fromJson(listed.out).array();
    if (list.isEmpty())
      continue;
    const QJsonArray box = list.last().toObject()["box"].toArray();
    const double x = (box[0].toDouble() + box[2].toDouble()) / 2;
    const double y = (box[1].toDouble() + box[3].toDouble()) / 2;
    const QString out = dir.filePath(QStringLiteral("m%1.pdf").arg(checked));
    const auto move = run_cli({"image", file, "--page", "1", "--at",
                               QStringLiteral("%1,%2").arg(x).arg(y), "--move", "3,4", "-o", out});
    if (move.code != 0) { // refused: a clear line, nothing written
      EXPECT_FALSE(move.err.trimmed().isEmpty()) << file.toStdString();
      EXPECT_FALSE(QFile::exists(out));
      continue;
    }
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0) << file.toStdString();
    // A scan filling its page has nowhere to go: the move stops at the edge at once.
    moved_any = moved_any || QJsonDocument::fromJson(move.out).object()["changed"].toBool();
    const QJsonArray after =
        QJsonDocument::fromJson(run_cli({"images", out, "--page", "1"}).out).array();
    ASSERT_EQ(after.size(), list.size()) << file.toStdString();
    const QJsonObject moved_one = after.last().toObject();
    EXPECT_EQ(moved_one["bytes"], list.last().toObject()["bytes"]) << file.toStdString();
    EXPECT_EQ(moved_one["pixel_width"], list.last().toObject()["pixel_width"]);
    if (++checked >= 6)
      break;
  }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(moved_any);
}

// The listing read from the file's own bytes (where the command can) is the one the working
// copy gives, page for page and field for field, on every corpus file that opens.
TEST(CliImages, CorpusListingsMatchTheWorkingCopy) {
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "no shared corpus";
  int compared = 0;
  QDirIterator it(corpus, {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    if (QFileInfo(file).size() > 20'000'000)
      continue; // the large files add time, not cases
    PdfDocument doc;
    try {
      doc.open_pdf(file, {});
    } catch (const std::exception&) {
      continue; // encrypted or unreadable: the command goes through the working copy anyway
    }
    QJsonArray expected;
    for (int i = 0; i < doc.page_count(); ++i) {
      QJsonArray images;
      for (const QVariant& v : content::list_image_details(doc.snapshot_page(i), 0)) {
        QJsonObject o = QJsonObject::fromVariantMap(v.toMap());
        // The command prints rect under the name box and leaves area out, so the records are
        // reshaped before comparing.
        o.remove(QStringLiteral("rect"));
        o.remove(QStringLiteral("area"));
        o.insert(QStringLiteral("box"),
                 QJsonArray::fromVariantList(v.toMap().value(QStringLiteral("rect")).toList()));
        images.append(o);
      }
      // Pages without images get an entry too, with an empty array, and numbers start at 1: index
      // 0 is page 1.
      expected.append(QJsonObject{{QStringLiteral("page"), i + 1}, {"images", images}});
    }
    const auto every = run_cli({"images", file});
    // A file that opens here must also be listed by the command; a refusal ends the test.
    ASSERT_EQ(every.code, 0) << file.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(every.out).array(), expected) << file.toStdString();
    const auto first = run_cli({"images", file, "--page", "1"});
    ASSERT_EQ(first.code, 0) << file.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(first.out).array(),
              expected.first().toObject()[QStringLiteral("images")].toArray())
        << file.toStdString();
    ++compared;
  }
  // A floor on the files compared, so that a corpus of mostly skipped files cannot pass unnoticed.
  EXPECT_GE(compared, 40);
}
