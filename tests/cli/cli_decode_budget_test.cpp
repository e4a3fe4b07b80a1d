// A 2 MB file whose one content stream inflates to 2 GiB: every command stays within a small
// memory limit (set with ulimit in the test). Reading the page whole (render and text, which
// hand it to PDFium) is refused with a clear line; compress measures the stream a piece at a
// time and keeps it as it is stored; the file's other page reads as usual. Checked with qpdf's
// page walk, poppler and PDFium.
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

namespace {

// 2 GiB of blanks after one drawing operator, deflated: about 2 MB.
QByteArray deflated_blanks() {
  Pl_Buffer buffer("bomb");
  Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
  const QByteArray head("0 0 1 rg 20 20 100 100 re f\n");
  deflate.write(reinterpret_cast<const unsigned char*>(head.constData()), size_t(head.size()));
  const QByteArray blanks(1 << 20, ' ');
  for (int i = 0; i < 2048; ++i)
    deflate.write(reinterpret_cast<const unsigned char*>(blanks.constData()),
                  size_t(blanks.size()));
  deflate.finish();
  auto data = buffer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
}

const QByteArray& inflating_content() {
  static const QByteArray content = deflated_blanks();
  return content;
}

// Page 1 draws with the inflating stream, page 2 is a plain red square.
const QByteArray& bomb_pdf() {
  static const QByteArray pdf = [] {
    const QByteArray content = inflating_content();
    return fixtures::pdf_from_raw_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode >>\nstream\n" +
            content + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
        "<< /Length 27 >>\nstream\n1 0 0 rg 20 20 100 100 re f\nendstream",
    });
  }();
  return pdf;
}

struct Limited {
  int code = -1;
  QByteArray out;
  QString err;
};

// The address-space limit. AddressSanitizer reserves terabytes of address space for its shadow
// memory, so under it no limit can be set: the commands then run unbounded and their results
// are checked all the same (what the sanitizer build checks is memory safety).
#if defined(__SANITIZE_ADDRESS__)
const QString LIMIT;
#else
const QString LIMIT = QStringLiteral("ulimit -v 1048576 && ");
#endif

// morvena-cli under a 1 GiB address-space limit, in Italian.
Limited run_limited(const QString& home, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("APPDATA", home + "/data");
  env.insert("LANGUAGE", "it");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start("bash", QStringList{"-c", LIMIT + "exec \"$0\" \"$@\"", MORVENA_CLI} + args);
  p.waitForFinished(120000);
  return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CliDecodeBudget, AContentStreamThatInflatesToGigabytesStaysBounded) {
  REQUIRE_PROGRAM("bash");
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_PROGRAM("pdftoppm");
  QTemporaryDir dir;
  const QString in = dir.filePath("bomb.pdf");
  fixtures::write_file(in, bomb_pdf());
  ASSERT_LT(QFile(in).size(), 4 << 20);
  const QString refused = QStringLiteral("pagina 1: il contenuto decodificato supera 256 MB");

  // The pages that need the content whole are refused, in one line.
  for (const QStringList& args :
       QList<QStringList>{{"render", in, "--page", "1", "-o", dir.filePath("p1.png")},
                          {"render", in, "--all", "-o", dir.filePath("all")},
                          {"text", in},
                          {"text", in, "--page", "1"},
                          {"search", in, "word"},
                          {"images", in},
                          {"blocks", in, "--page", "1"},
                          {"compare", in, in}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Limited r = run_limited(dir.path(), args);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(refused)) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("p1.png")));
  }

  // The other page reads as usual.
  Limited r = run_limited(dir.path(), {"info", in});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("pages").toInt(), 2);
  EXPECT_TRUE(QJsonDocument::fromJson(r.out).object().value("warnings").toArray().isEmpty());
  r = run_limited(dir.path(), {"text", in, "--page", "2"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QString png = dir.filePath("p2.png");
  r = run_limited(dir.path(), {"render", in, "--page", "2", "-o", png});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QImage page2(png);
  ASSERT_FALSE(page2.isNull());
  EXPECT_EQ(page2.pixel(page2.width() / 3, page2.height() * 2 / 3), qRgb(255, 0, 0));

  // Decorations and overlays go over the page without reading its content whole (said so).
  const QString overlays = dir.filePath("overlays.json");
  fixtures::write_file(overlays, R"({"1": [{"type": "highlight", "rect": [10, 10, 50, 50]}]})");
  for (const QStringList& args :
       QList<QStringList>{{"decorate", in, "--numbers", "{n}", "-o", dir.filePath("d.pdf")},
                          {"stamp", in, "--overlays", overlays, "-o", dir.filePath("d.pdf")}}) {
    SCOPED_TRACE(args.first().toStdString());
    r = run_limited(dir.path(), args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess pages;
    pages.start("qpdf", {"--json", "--json-key=pages", dir.filePath("d.pdf")});
    pages.waitForFinished(60000);
    EXPECT_EQ(QJsonDocument::fromJson(pages.readAllStandardOutput())
                  .object()
                  .value("pages")
                  .toArray()
                  .size(),
              2);
  }

  // compress keeps the stream as it is stored rather than inflating it.
  const QString out = dir.filePath("small.pdf");
  r = run_limited(dir.path(), {"compress", in, "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_LE(QFile(out).size(), QFile(in).size());
  // The stream is stored as it was (qpdf --check would inflate it whole: the page walk
  // and poppler's drawing of the other page say the file is sound).
  EXPECT_TRUE(fixtures::read_file(out).contains(inflating_content()));
  QProcess walk;
  walk.start("qpdf", {"--json", "--json-key=pages", out});
  walk.waitForFinished(60000);
  EXPECT_EQ(QJsonDocument::fromJson(walk.readAllStandardOutput())
                .object()
                .value("pages")
                .toArray()
                .size(),
            2);
  const QString stem = dir.filePath("poppler");
  QProcess::execute("pdftoppm",
                    {"-r", "36", "-f", "2", "-l", "2", "-singlefile", "-png", out, stem});
  const QImage poppler(stem + ".png");
  ASSERT_FALSE(poppler.isNull());
  EXPECT_EQ(poppler.pixel(poppler.width() / 3, poppler.height() * 2 / 3), qRgb(255, 0, 0));
}
