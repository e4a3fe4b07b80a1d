// morvena-cli sign with a chosen field, a timestamp (B-T) and a certification, and
// morvena-cli timestamp, against a timestamp authority on this machine.
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/local_services.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::CliRun;
using fixtures::run_cli;

namespace {

// Runs the signing commands against PDFs built here and judges them by exit code, message and
// written file. Each test makes its input and identity in a temporary folder of its own, and the
// ones that need a timestamp or revocation answers start a local service there too. Where
// signatures are judged, the output goes back through the helper below, which returns verify's
// JSON array. That helper uses EXPECT because ASSERT cannot stand in a function returning a value;
// unparsable output becomes an empty array, so callers assert the size before indexing. Exit code
// 1 marks a refused or failed job, 2 unusable arguments.
QJsonArray verify(const QString& path) {
  const CliRun r = run_cli({"verify", path});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).array();
}

} // namespace

// Signing with --field must fill the form's existing empty field instead of adding another beside
// it. pypdf lists the fields independently of the program's own verify, and then verify has to
// report the same field name.
TEST(CliSigningPro, FieldByNameSignsTheEmptyField) {
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf");
  fixtures::write_file(in, fixtures::form_with_witness());
  const CliRun r = run_cli(
      {"sign", in, "--p12", id.p12, "--password", id.password, "--field", "Witness", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QByteArray names;
  // Prints one line per field: its name, its type and whether it holds a value. The exact match on
  // a single line therefore also fails if signing adds a second field or leaves /V unset.
  ASSERT_EQ(fixtures::run_program("/usr/bin/python3",
                                  {"-c",
                                   "import sys, pypdf\n"
                                   "r = pypdf.PdfReader(sys.argv[1])\n"
                                   "for k, f in r.get_fields().items():\n"
                                   "  print(k, f.get('/FT'), f.get('/V') is not None)\n",
                                   out},
                                  &names),
            0);
  EXPECT_EQ(QString::fromUtf8(names).trimmed(), "Witness /Sig True");
  const QJsonArray list = verify(out);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toObject().value("field").toString(), "Witness");
  EXPECT_TRUE(list[0].toObject().value("intact").toBool());
}

// Covers both ways to name the authority and the refusal when there is none. The steps build on
// each other: the B-T file signed through the setting is the input of the timestamp command, and
// the request counter runs on across both.
TEST(CliSigningPro, TimestampsFromTheSettingOrTheOption) {
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::chained_identity(dir.path());
  // Declared after the folder it works in, so it is destroyed before that folder is removed.
  fixtures::LocalTsa tsa(dir.path());
  const QString in = dir.filePath("in.pdf"), bt = dir.filePath("bt.pdf"),
                stamped = dir.filePath("stamped.pdf");
  fixtures::write_file(in, fixtures::blank_pdf());

  // No authority anywhere: a clear refusal and no output.
  CliRun r =
      run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--level", "B-T", "-o", bt});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("tsa_url")) << r.err.toStdString();
  // The refused run must leave nothing at this path, because the next run writes the same file and
  // its result would otherwise prove little.
  EXPECT_FALSE(QFile::exists(bt));

  // The setting, in a settings folder of this test's own.
  QDir(dir.path()).mkpath(QStringLiteral("config/Morvena"));
  fixtures::write_file(dir.filePath("config/Morvena/Morvena.conf"),
                       "[General]\ntsa_url=" + tsa.url().toUtf8() + "\n");
  // Starts from the full system environment and replaces one variable, so the child process still
  // finds whatever else it needs. QProcess is used directly here because this run needs an
  // environment of its own.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(MORVENA_CLI),
          {"sign", in, "--p12", id.p12, "--password", id.password, "--level", "B-T", "-o", bt});
  p.waitForFinished(60000);
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // The one signature costs one request. The counter is cumulative, so the timestamp command below
  // brings it to 2; a retry or a needless second request would show up here.
  EXPECT_EQ(tsa.requests(), 1);
  // This run gets the address from the option and is not given the private settings folder.
  r = run_cli({"timestamp", bt, "--tsa", tsa.url(), "-o", stamped});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(tsa.requests(), 2);

  // The signature comes first and the document timestamp appended after it second. The first entry
  // carries its own timestamp of kind "signature", so the two kinds are told apart in one file,
  // and the signature must still be intact after the later revision.
  const QJsonArray list = verify(stamped);
  ASSERT_EQ(list.size(), 2);
  const QJsonObject sig = list[0].toObject(), doc = list[1].toObject();
  EXPECT_TRUE(sig.value("intact").toBool());
  EXPECT_EQ(sig.value("timestamp").toObject().value("kind").toString(), "signature");
  EXPECT_TRUE(sig.value("timestamp").toObject().value("intact").toBool());
  EXPECT_TRUE(doc.value("intact").toBool());
  EXPECT_EQ(doc.value("timestamp").toObject().value("kind").toString(), "document");
  EXPECT_FALSE(doc.value("timestamp").toObject().value("time").toString().isEmpty());
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", stamped}), 0);
  QByteArray out;
  // The exit status of pdfsig is ignored; what counts is that it lists a second signature, which
  // shows that another reader also sees the document timestamp.
  fixtures::run_program("pdfsig", {stamped}, &out);
  EXPECT_TRUE(out.contains("Signature #2")) << out.toStdString();

  // Plain http to another machine is refused before anything is sent.
  r = run_cli({"timestamp", bt, "--tsa", "http://192.0.2.7/tsa", "-o", dir.filePath("x.pdf")});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
}

// A certification limits what may follow it. Level 1 allows no change, so signing the field must
// be refused; level 2 allows form filling and signing, so the same command must succeed and leave
// both signatures intact.
TEST(CliSigningPro, CertifyThenSignTheField) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString in = dir.filePath("in.pdf");
  fixtures::write_file(in, fixtures::form_with_witness());
  for (const char* level : {"1", "2"}) {
    // The level is part of both file names, so the check that no output exists cannot be confused
    // by a file from the other pass.
    const QString certified = dir.filePath(QStringLiteral("c%1.pdf").arg(level));
    const QString again = dir.filePath(QStringLiteral("c%1-again.pdf").arg(level));
    CliRun r = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--certify", level,
                        "-o", certified});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = run_cli({"sign", certified, "--p12", id.p12, "--password", id.password, "--field",
                 "Witness", "-o", again});
    // Wrapped in QByteArray to compare the text; comparing the bare const char* with a literal
    // would compare addresses.
    if (QByteArray(level) == "1") {
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.contains("certificato senza modifiche")) << r.err.toStdString();
      EXPECT_FALSE(QFile::exists(again));
    } else {
      ASSERT_EQ(r.code, 0) << r.err.toStdString();
      const QJsonArray list = verify(again);
      ASSERT_EQ(list.size(), 2);
      for (const QJsonValue& v : list)
        EXPECT_TRUE(v.toObject().value("intact").toBool());
    }
  }
  // A level outside the accepted range is an argument error, hence 2, unlike the 1 given above
  // when the document itself forbids the signature.
  const CliRun bad = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--certify",
                              "4", "-o", dir.filePath("x.pdf")});
  EXPECT_EQ(bad.code, 2);
}

// Compares two routes to long-term data: signing at B-LTA in one step, and signing at B-T followed
// by ltv. The first ends with two entries in verify, the signature and a document timestamp; the
// second keeps one, since ltv adds validation data without another timestamp.
TEST(CliSigningPro, LongTermLevelsAndLtv) {
  REQUIRE_PROGRAM("qpdf");
  QTemporaryDir dir;
  fixtures::LocalPki pki(dir.path());
  const fixtures::TestIdentity& id = pki.signer();
  const QString in = dir.filePath("in.pdf"), lta = dir.filePath("lta.pdf"),
                bt = dir.filePath("bt.pdf"), lt = dir.filePath("lt.pdf");
  fixtures::write_file(in, fixtures::blank_pdf());
  CliRun r = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--level", "B-LTA",
                      "--tsa", pki.tsa_url(), "-o", lta});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QJsonArray list = verify(lta);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toObject().value("revocation").toObject().value("status").toString(),
            "not_revoked");
  EXPECT_EQ(list[1].toObject().value("timestamp").toObject().value("kind").toString(), "document");

  r = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--level", "B-T", "--tsa",
               pki.tsa_url(), "-o", bt});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  r = run_cli({"ltv", bt, "-o", lt});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject added = QJsonDocument::fromJson(r.out).object();
  EXPECT_GE(added.value("ocsp_responses").toInt(), 2); // the signer and the authority
  EXPECT_GE(added.value("certificates").toInt(), 3);
  // The output must begin with every byte of the input: ltv may only append. Rewriting earlier
  // bytes would break the digest of the existing signature.
  EXPECT_TRUE(fixtures::read_file(lt).startsWith(fixtures::read_file(bt)));
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", lt}), 0);
  list = verify(lt);
  ASSERT_EQ(list.size(), 1);
  EXPECT_TRUE(list[0].toObject().value("intact").toBool());
  EXPECT_EQ(list[0].toObject().value("revocation").toObject().value("source").toString(), "ocsp");

  // Without responders: exit 1, one line naming the certificate, no output.
  pki.set_revocation_down(true);
  r = run_cli({"ltv", bt, "--timeout", "5", "-o", dir.filePath("none.pdf")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("Anna Verdi")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
  // The responders are still down, so getting 2 instead of 1 shows that a zero timeout is rejected
  // as an argument and not reported as a failed fetch.
  EXPECT_EQ(run_cli({"ltv", bt, "--timeout", "0", "-o", dir.filePath("none.pdf")}).code, 2);
}

// Places a visible signature on a rotated page. The box is given as left, top, right, bottom on
// the page as shown, and must land correctly in the page's unrotated coordinates.
TEST(CliSigningPro, PlacedBoxAndPicture) {
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PYTHON_MODULE("pypdf");
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString in = dir.filePath("in.pdf"), out = dir.filePath("out.pdf"),
                pic = dir.filePath("firma.png");
  fixtures::write_file(in, fixtures::make_pdf({{612, 792, {}, "/Rotate 270"}}));
  QImage ink(90, 30, QImage::Format_RGB32);
  ink.fill(Qt::white);
  ink.setPixel(10, 10, qRgb(0, 0, 200));
  ink.save(pic, "PNG");
  CliRun r = run_cli({"sign", in, "--p12", id.p12, "--password", id.password, "--visible-page", "1",
                      "--rect", "20,30,260,100", "--image", pic, "--location", "Αθήνα", "-o", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The shown page is 792 × 612 (turned by 270°): the box maps back into default space.
  QByteArray rect;
  // On this 612 × 792 page the shown box 20,30,260,100 maps to x = 612 - 100 = 512 to 612 - 30 =
  // 582 and y = 792 - 260 = 532 to 792 - 20 = 772. The shown width of 240 becomes the height. The
  // script also prints the widget's rotation, 270, which keeps the content upright, and the number
  // of XObjects, 1 for the picture.
  ASSERT_EQ(fixtures::run_program(
                "/usr/bin/python3",
                {"-c",
                 "import sys, pypdf\n"
                 "a = pypdf.PdfReader(sys.argv[1]).pages[0]['/Annots'][0].get_object()\n"
                 "print([round(float(v)) for v in a['/Rect']], a['/MK']['/R'],\n"
                 "      len(a['/AP']['/N']['/Resources']['/XObject']))\n",
                 out},
                &rect),
            0);
  EXPECT_EQ(QString::fromUtf8(rect).trimmed(), "[512, 532, 582, 772] 270 1");
  QByteArray text;
  fixtures::run_program("pdftotext", {out, "-"}, &text);
  // Greek letters lie outside Latin-1, so extracting them again shows that the appearance's text
  // maps back to Unicode and is not merely drawn.
  EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("Αθήνα"))) << text.toStdString();
  // Three unusable boxes: the right edge 10 lies left of the left edge 20, a coordinate is
  // missing, and a valid box comes without the page it belongs to.
  for (const QStringList& bad :
       {QStringList{"--rect", "20,30,10,100", "--visible-page", "1"},
        QStringList{"--rect", "1,2,3"}, QStringList{"--rect", "20,30,260,100"}}) {
    r = run_cli(QStringList{"sign", in, "--p12", id.p12, "--password", id.password, "-o",
                            dir.filePath("bad.pdf")} +
                bad);
    EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
  }
}
