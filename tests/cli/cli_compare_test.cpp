// morvena-cli compare: JSON result, exit codes and the difference images.
#include "core/tools/pdf_tools.h"
#include "support/cli_run.h"
#include "support/pdf_fixtures.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using fixtures::CliRun;

namespace {

// The word goes into the PDF string literal unescaped, so it must not contain a backslash or an
// unbalanced parenthesis.
fixtures::PageSpec word_page(const QString& word) {
  return {612, 792, QString("BT /F1 24 Tf 300 700 Td (%1) Tj ET").arg(word)};
}

// Output that is not a JSON object gives an empty one, in which "differ" reads as false. The tests
// therefore assert the exit code before they trust a value from here.
QJsonObject json(const CliRun& r) { return QJsonDocument::fromJson(r.out).object(); }

} // namespace

TEST(CliCompare, ReportsPagesBoxesAndWritesDiffImages) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
  fixtures::write_file(a, fixtures::make_pdf({word_page("World"), word_page("Same")}));
  fixtures::write_file(
      b, fixtures::make_pdf({word_page("Earth"), word_page("Same"), word_page("Extra")}));

  CliRun r = fixtures::run_cli({"compare", a, a});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(json(r).value("differ").toBool());

  const QString prefix = dir.filePath("diff");
  r = fixtures::run_cli({"compare", a, b, "--diff-images", prefix});
  // Differences are a result, not a failure: the exit code is 0 here just as for the identical
  // pair above.
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject out = json(r);
  EXPECT_TRUE(out.value("differ").toBool());
  // Page numbers count from 1, and page 3 is listed although only the second document has it.
  EXPECT_EQ(out.value("changed_pages").toArray(), QJsonArray({1, 3}));
  const QJsonArray pages = out.value("pages").toArray();
  ASSERT_EQ(pages.size(), 3);
  EXPECT_EQ(pages[0].toObject().value("page").toInt(), 1);
  EXPECT_EQ(pages[0].toObject().value("status").toString(), "modificata");
  EXPECT_EQ(pages[1].toObject().value("status").toString(), "uguale");
  EXPECT_EQ(pages[2].toObject().value("status").toString(), "solo_B");
  const QJsonArray boxes = pages[0].toObject().value("boxes_pt").toArray();
  ASSERT_EQ(boxes.size(), 1);
  const QJsonArray box = boxes[0].toArray();
  // The word starts at x = 300 and its baseline is 92 points below the top.
  EXPECT_LE(box[0].toDouble(), 300);
  EXPECT_GT(box[0].toDouble(), 300 - 11);
  // The box runs left, top, right, bottom in points from the top left of the page. Capitals of
  // 24-point Helvetica rise about 17 points above the baseline, so the top must lie above 92 - 17
  // = 75, while the bottom has to reach roughly the baseline.
  EXPECT_LT(box[1].toDouble(), 92 - 17);
  EXPECT_GT(box[3].toDouble(), 90);

  // One image, for the one changed page both documents have: A's page with the red box.
  EXPECT_EQ(out.value("images").toArray(), QJsonArray({prefix + "_001.png"}));
  const QImage image(prefix + "_001.png");
  ASSERT_FALSE(image.isNull());
  // The image has 1.5 pixels per point: 612 x 1.5 = 918 and 792 x 1.5 = 1188. The box's corner is
  // scaled by the same factor below to find its pixels.
  EXPECT_EQ(image.size(), QSize(918, 1188));
  // The left edge is drawn in red; the inside is tinted red over the white page.
  const int left = int(std::round(box[0].toDouble() * 1.5));
  const int top = int(std::round(box[1].toDouble() * 1.5));
  // Six pixels below the corner the sample is still on the left edge, whatever the exact thickness
  // of the top one.
  const QColor edge = image.pixelColor(left, top + 6);
  EXPECT_GT(edge.red(), 200);
  EXPECT_LT(edge.green(), 120);
  // On untouched white paper red and green are equal, so a gap of more than 20 can only come from
  // the tint.
  const QColor inside = image.pixelColor(left + 4, top + 4);
  EXPECT_GT(inside.red() - inside.green(), 20);
  EXPECT_FALSE(QFile::exists(prefix + "_002.png"));
}

TEST(CliCompare, ExitCodesForUnreadableProtectedAndUsage) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.pdf"), locked = dir.filePath("locked.pdf"),
                junk = dir.filePath("junk.pdf");
  const QByteArray doc = fixtures::make_pdf({word_page("World")});
  fixtures::write_file(a, doc);
  // The same document, only encrypted: once the right password opens it, the comparison at the end
  // must find no difference, though the bytes of the two files do differ.
  fixtures::write_file(locked, encrypt_pdf(doc, "Chiave7"));
  fixtures::write_file(junk, "nothing here");

  // The password message names the option for the side that is locked: --password-b when it is the
  // second file, --password-a when it is the first. Unreadable input ends with 1, wrong arguments
  // with 2.
  struct Case {
    QStringList args;
    int code;
    QByteArray err; // a part of the one line on stderr
  } cases[] = {
      {{a, dir.filePath("missing.pdf")}, 1, "missing.pdf"},
      {{a, junk}, 1, "junk.pdf: non si legge come PDF"},
      {{a, locked}, 1, "richiede una password (--password-b PW)"},
      {{a, locked, "--password-b", "wrong"}, 1, "password errata"},
      {{locked, a}, 1, "--password-a"},
      {{a}, 2, "expected two input PDFs"},
      {{a, a, "--bogus"}, 2, ""},
  };
  for (const Case& c : cases) {
    const CliRun r = fixtures::run_cli(QStringList{"compare"} + c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    if (c.code == 1)
      EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Chiave7"));
  }
  const CliRun ok = fixtures::run_cli({"compare", a, locked, "--password-b", "Chiave7"});
  ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
  EXPECT_FALSE(json(ok).value("differ").toBool());
  EXPECT_EQ(fixtures::run_cli({"compare", "--help"}).code, 0);
}
