// A page tree that lost its /Kids still names its pages through their /Parent: the program
// reads those pages (in the order of their numbers, what they inherited kept) and every writer
// keeps them; a document whose pages nothing can find is never written (exit 1, "il documento
// non ha pagine", no file). Checked with qpdf's page walk and check, and poppler's rendering.
#include "../core/project/zip_builder.h"
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::run_cli;

namespace {

constexpr int kPages = 20;

// 20 pages whose root lost its /Kids to a damaged key: pages 1-10 and 16-20 name the root as
// their /Parent, pages 11-15 hang below a node of their own (numbered between page 10 and page
// 11, its /Kids intact) that names the root. Page i draws a square whose grey is i/25 and
// inherits its size from the root. With `damaged_xref` one entry of the cross-reference
// table is broken, so that qpdf rebuilds the table.
QByteArray lost_kids_pdf(bool damaged_xref) {
  QStringList objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /K\xc3\xafids [3 0 R] /Count 20 /MediaBox [0 0 200 300] >>",
  };
  qsizetype node = -1;
  QStringList node_kids;
  for (int i = 1; i <= kPages; ++i) {
    if (i == 11) {
      node = objects.size();
      objects << QString(); // the node, written once its kids are known
    }
    const int page = static_cast<int>(objects.size()) + 1;
    const bool in_node = i >= 11 && i <= 15;
    if (in_node)
      node_kids << QStringLiteral("%1 0 R").arg(page);
    objects << QStringLiteral("<< /Type /Page /Parent %1 0 R /Contents %2 0 R >>")
                   .arg(in_node ? node + 1 : 2)
                   .arg(page + 1);
    const QString content = QStringLiteral("%1 g 20 20 160 260 re f").arg(i / 25.0, 0, 'f', 2);
    objects << QStringLiteral("<< /Length %1 >>\nstream\n%2\nendstream")
                   .arg(content.size())
                   .arg(content);
  }
  objects[node] = QStringLiteral("<< /Type /Pages /Parent 2 0 R /Kids [%1] /Count 5 >>")
                      .arg(node_kids.join(' '));
  QByteArray pdf = fixtures::pdf_from_objects(objects);
  if (damaged_xref) {
    const qsizetype xref = pdf.indexOf("\nxref\n");
    const qsizetype entry = pdf.indexOf(" 00000 n ", xref + 30);
    pdf[entry - 3] = 'x';
  }
  return pdf;
}

int qpdf_walk_count(const QString& path, const QString& password = {}) {
  QProcess p;
  p.start("qpdf", {"--json", "--json-key=pages", "--password=" + password, path});
  p.waitForFinished(60000);
  return static_cast<int>(
      QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("pages").toArray().size());
}

bool qpdf_check_passes(const QString& path) {
  QProcess p;
  p.start("qpdf", {"--check", path});
  p.waitForFinished(60000);
  return p.exitCode() == 0 || p.exitCode() == 3; // 3: warnings only
}

// The grey of the middle of page `page` as poppler draws it.
int poppler_grey(const QString& path, int page) {
  QTemporaryDir dir;
  const QString stem = dir.filePath("p");
  QProcess::execute("pdftoppm", {"-r", "18", "-singlefile", "-gray", "-f", QString::number(page),
                                 "-l", QString::number(page), "-png", path, stem});
  const QImage image(stem + ".png");
  if (image.isNull())
    return -1;
  return qGray(image.pixel(image.width() / 2, image.height() / 2));
}

int expected_grey(int page) { return qRound(page / 25.0 * 255); }

} // namespace

TEST(CliLostPages, PagesNamedByTheirParentAreReadAndKeptByEveryWriter) {
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_PROGRAM("pdftoppm");
  for (const bool damaged_xref : {false, true}) {
    SCOPED_TRACE(damaged_xref ? "damaged xref" : "sound xref");
    QTemporaryDir dir;
    const QString in = dir.filePath("lost.pdf");
    fixtures::write_file(in, lost_kids_pdf(damaged_xref));
    // qpdf's own walk finds nothing in the input.
    ASSERT_EQ(qpdf_walk_count(in), 0);

    auto r = run_cli({"info", in});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(info.value("pages").toInt(), kPages);
    EXPECT_EQ(info.value("sizes").toArray().at(kPages - 1).toArray(), (QJsonArray{200, 300}));

    struct Writer {
      const char* name;
      QStringList args; // OUT stands for the output
      int pages;
    };
    const QList<Writer> writers = {
        {"compress", {"compress", in, "-o", "OUT"}, kPages},
        {"decorate", {"decorate", in, "--numbers", "{n}", "-o", "OUT"}, kPages},
        {"merge", {"merge", in, in, "-o", "OUT"}, 2 * kPages},
        {"rotate", {"rotate", in, "--pages", "20", "--degrees", "180", "-o", "OUT"}, kPages},
        {"extract", {"extract", in, "--pages", "12,20", "-o", "OUT"}, 2},
        {"protect", {"protect", in, "--user-password", "pw", "-o", "OUT"}, kPages},
    };
    for (const Writer& w : writers) {
      SCOPED_TRACE(w.name);
      const QString out = dir.filePath(QStringLiteral("%1.pdf").arg(w.name));
      QStringList args = w.args;
      args.replaceInStrings(QStringLiteral("OUT"), out);
      r = run_cli(args);
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      const bool locked = QLatin1String(w.name) == QLatin1String("protect");
      EXPECT_EQ(qpdf_walk_count(out, locked ? "pw" : ""), w.pages);
      if (locked)
        continue;
      EXPECT_TRUE(qpdf_check_passes(out));
      // The pages are in their own order: page 12 is the node's second, page 20 the last.
      if (QLatin1String(w.name) == QLatin1String("extract")) {
        EXPECT_NEAR(poppler_grey(out, 1), expected_grey(12), 3);
        EXPECT_NEAR(poppler_grey(out, 2), expected_grey(20), 3);
      } else {
        for (int page : {1, 10, 11, 15, 16, 20})
          EXPECT_NEAR(poppler_grey(out, page), expected_grey(page), 3) << page;
      }
    }
    // PDFium reads the recovered pages too (render hands it a mended copy).
    const QString png = dir.filePath("p20.png");
    r = run_cli({"render", in, "--page", "20", "-o", png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_NEAR(qGray(picture.pixel(picture.width() / 2, picture.height() / 2)), expected_grey(20),
                3);
  }
}

TEST(CliLostPages, NothingIsWrittenForADocumentWithoutPages) {
  QTemporaryDir dir;
  // A tree whose root holds nothing and that no page names: nothing to recover.
  const QString in = dir.filePath("no-pages.pdf");
  fixtures::write_file(
      in, fixtures::pdf_from_objects(
              {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>",
               "<< /Type /Pages /Kixs [] /Count 3 >>",
               "<< /FT /Tx /T (a) /Rect [0 0 10 10] /Type /Annot /Subtype /Widget >>"}));
  const QString values = dir.filePath("values.json");
  fixtures::write_file(values, R"({"a": "x"})");
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, "{}");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("APPDATA", dir.filePath("data"));
  env.insert("LANGUAGE", "it");
  const QString out = dir.filePath("out.pdf");
  for (const QStringList& args : QList<QStringList>{
           {"fill", in, "--values", values, "-o", out},
           {"flatten", in, "-o", out},
           {"compress", in, "-o", out},
           {"decorate", in, "--numbers", "{n}", "-o", out},
           {"merge", in, in, "-o", out},
           {"protect", in, "--user-password", "pw", "-o", out},
           {"stamp", in, "--overlays", overlays, "-o", out},
           {"unprotect", in, "--password", "", "-o", out},
       }) {
    SCOPED_TRACE(args.first().toStdString());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORVENA_CLI), args);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    // The refusal last, after at most the line that tells the file is damaged.
    EXPECT_TRUE(err.trimmed().split('\n').last().contains("il documento non ha pagine"))
        << err.toStdString();
    EXPECT_LE(err.count('\n'), 2) << err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A project whose working copy lost its /Kids exports every page of it (the window's project
// of 8 pages exported 0 the same way).
TEST(CliLostPages, AProjectOfSuchAWorkingCopyExportsEveryPage) {
  REQUIRE_PROGRAM("qpdf");
  QTemporaryDir dir;
  QJsonArray pages;
  for (int i = 0; i < kPages; ++i)
    pages.append(
        QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"width", 200}, {"height", 300}});
  const QJsonObject project{
      {"schema", 1}, {"app_version", "1.0"}, {"pages", pages}, {"overlays", QJsonObject{}}};
  const QString path = dir.filePath("lost.morvena");
  fixtures::write_file(path, ziptest::build({{"project.json", QJsonDocument(project).toJson()},
                                             {"working.pdf", lost_kids_pdf(true)}}));
  const QString out = dir.filePath("exported.pdf");
  const auto r = run_cli({"export", path, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(qpdf_walk_count(out), kPages);
  EXPECT_TRUE(qpdf_check_passes(out));
  EXPECT_NEAR(poppler_grey(out, 20), expected_grey(20), 3);
}
