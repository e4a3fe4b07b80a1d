// morvena-cli fill on signed and certified documents: the values go into one revision
// appended to the signed bytes, so that pyHanko's validator, poppler's pdfsig and our own
// verification still find every signature intact, followed by a form filling it allows;
// the drawn values read back by poppler and mupdf; a certification without changes and a
// field a signature locks refuse the fill and write nothing. Documents without signatures
// are filled as before.
#include "core/forms/acroform.h"
#include "core/platform/errors.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/cli_run.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString SCRIPTS = QStringLiteral(MORVENA_SOURCE_DIR "/tests/support/python/");

class CliFillSigned : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    id_ = fixtures::self_signed_identity(dir_.path());
  }
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

  // A one-page form with the empty text fields `names`, written by pyHanko's library.
  QString form_with(const QStringList& names) {
    QString in = path("base.pdf");
    fixtures::write_file(in, fixtures::blank_pdf());
    for (const QString& name : names)
      in = make({"add-text-field", in, name}, "form-" + name + ".pdf");
    return in;
  }
  // Runs the pyHanko writer script with `args` (command, input, rest); writes `out`.
  QString make(const QStringList& args, const QString& out) {
    QStringList full{SCRIPTS + "pyhanko_make.py", args.value(0), args.value(1), path(out)};
    full += args.mid(2);
    EXPECT_EQ(fixtures::run_program(fixtures::test_venv_python(), full), 0)
        << full.join(' ').toStdString();
    return path(out);
  }
  // Signs `in` with pyHanko's library into `out` in the new field `field`.
  QString pyhanko_sign(const QString& in, const QString& out, const QString& field,
                       const QStringList& more = {}) {
    return make(QStringList{"sign", in, id_.p12, id_.password, field} + more, out);
  }

  // pyHanko's verdicts on `file`, by field.
  static QMap<QString, QJsonObject> pyhanko_verdicts(const QString& file) {
    QByteArray out;
    EXPECT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                    {SCRIPTS + "pyhanko_verdicts.py", file}, &out),
              0);
    QMap<QString, QJsonObject> by_field;
    for (const QJsonValue v : QJsonDocument::fromJson(out).array())
      by_field.insert(v.toObject().value("field").toString(), v.toObject());
    return by_field;
  }
  static QString pdfsig(const QString& file) {
    QByteArray out;
    fixtures::run_program("pdfsig", {file}, &out);
    return QString::fromUtf8(out);
  }
  // The /V of a field as pypdf reads it.
  static QString pypdf_value(const QString& file, const QString& field) {
    QByteArray out;
    fixtures::run_program(
        "/usr/bin/python3",
        {"-c",
         "import sys\nfrom pypdf import PdfReader\n"
         "print(PdfReader(sys.argv[1]).get_fields()[sys.argv[2]].get('/V', ''), end='')",
         file, field},
        &out);
    return QString::fromUtf8(out);
  }

  // Every signature of `filled` (the fill of `signed_file`) is intact with a form filled
  // after it, for us, for pyHanko and for pdfsig; the signed bytes are the output's start.
  // `pyhanko` false leaves pyHanko's validator out (see the radio group below).
  void expect_kept(const QString& signed_file, const QString& filled, int signatures,
                   bool pyhanko = true) {
    const QByteArray before = fixtures::read_file(signed_file);
    const QByteArray after = fixtures::read_file(filled);
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(after.startsWith(before)) << "the signed bytes were not kept as they were";
    EXPECT_EQ(fixtures::run_program("qpdf", {"--check", filled}), 0);
    const QVariantList ours = list_signatures(after);
    ASSERT_EQ(ours.size(), signatures);
    const QMap<QString, QJsonObject> theirs =
        pyhanko ? pyhanko_verdicts(filled) : QMap<QString, QJsonObject>{};
    if (pyhanko)
      ASSERT_EQ(theirs.size(), signatures);
    for (const QVariant& v : ours) {
      const QVariantMap r = v.toMap();
      const QString field = r.value("field").toString();
      SCOPED_TRACE(field.toStdString());
      EXPECT_TRUE(r.value("intact").toBool());
      EXPECT_EQ(r.value("modification").toString(), "form_filling")
          << r.value("modification_detail").toString().toStdString();
      EXPECT_TRUE(r.value("permitted").toBool())
          << r.value("permitted_reason").toString().toStdString();
      if (r.contains("certification"))
        EXPECT_TRUE(r.value("certification").toMap().value("respected").toBool());
      if (!pyhanko)
        continue;
      const QJsonObject t = theirs.value(field);
      ASSERT_FALSE(t.contains("error")) << t.value("error").toString().toStdString();
      EXPECT_TRUE(t.value("intact").toBool());
      EXPECT_TRUE(t.value("valid").toBool());
      EXPECT_EQ(t.value("modification").toString(), "form_filling");
      EXPECT_TRUE(t.value("docmdp_ok").toBool());
    }
    EXPECT_EQ(pdfsig(filled).count("Signature is Valid"), signatures)
        << pdfsig(filled).toStdString();
  }

  QTemporaryDir dir_;
  fixtures::TestIdentity id_;
};

TEST_F(CliFillSigned, ACertificationAllowingFormFillingStaysIntactAfterOurFill) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  REQUIRE_PYTHON_MODULE("pypdf");
  REQUIRE_PROGRAM("pdftotext");
  REQUIRE_PROGRAM("mutool");
  const QString certified =
      pyhanko_sign(form_with({"Nome", "Città"}), "certified.pdf", "Cert", {"--certify", "2"});
  const QString filled = path("filled.pdf");
  const fixtures::CliRun r =
      fixtures::run_cli({"fill", certified, "-o", filled, "--set", "Nome=Mario", "Città=Łódź"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject result = QJsonDocument::fromJson(r.out).object();
  EXPECT_EQ(result.value("filled").toInt(), 2);
  EXPECT_FALSE(result.contains("signatures_not_kept")) << r.out.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  expect_kept(certified, filled, 1);
  EXPECT_EQ(pypdf_value(filled, "Nome"), "Mario");
  EXPECT_EQ(pypdf_value(filled, "Città"), "Łódź");
  // The appended appearances are what poppler and mupdf draw.
  for (const QStringList& reader :
       {QStringList{"pdftotext", filled, "-"},
        QStringList{"mutool", "draw", "-q", "-F", "txt", "-o", "-", filled}}) {
    QByteArray text;
    EXPECT_EQ(fixtures::run_program(reader.first(), reader.mid(1), &text), 0);
    EXPECT_TRUE(QString::fromUtf8(text).contains("Mario")) << reader.first().toStdString();
    EXPECT_TRUE(QString::fromUtf8(text).contains("Łódź")) << reader.first().toStdString();
  }

  // Filled again, and then signed: the certification allows both, and every one of the
  // signatures still verifies.
  const QString again = path("again.pdf");
  ASSERT_EQ(fixtures::run_cli({"fill", filled, "-o", again, "--set", "Nome=Anna"}).code, 0);
  expect_kept(certified, again, 1);
  EXPECT_EQ(pypdf_value(again, "Nome"), "Anna");
  EXPECT_EQ(pypdf_value(again, "Città"), "Łódź");
  SignOptions options;
  options.field_name = "Approvazione";
  const QString countersigned = path("countersigned.pdf");
  fixtures::write_file(
      countersigned,
      sign_pdf(fixtures::read_file(again), fixtures::read_file(id_.p12), id_.password, options));
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", countersigned}), 0);
  const QVariantList records = list_signatures(fixtures::read_file(countersigned));
  ASSERT_EQ(records.size(), 2);
  for (const QVariant& v : records) {
    EXPECT_TRUE(v.toMap().value("intact").toBool());
    EXPECT_TRUE(v.toMap().value("permitted").toBool())
        << v.toMap().value("permitted_reason").toString().toStdString();
  }
  const QMap<QString, QJsonObject> theirs = pyhanko_verdicts(countersigned);
  ASSERT_EQ(theirs.size(), 2);
  for (const QJsonObject& t : theirs) {
    EXPECT_TRUE(t.value("intact").toBool() && t.value("valid").toBool());
    EXPECT_TRUE(t.value("docmdp_ok").toBool());
  }
  EXPECT_EQ(pdfsig(countersigned).count("Signature is Valid"), 2);
}

TEST_F(CliFillSigned, OurOwnSignatureStaysIntactAfterOurFill) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("pdfsig");
  REQUIRE_PROGRAM("qpdf");
  // sample_form holds text, radio, check box and choice fields beside an empty signature
  // field; the signature goes into a new field of ours.
  const QString signed_file = path("signed.pdf");
  SignOptions options;
  options.field_name = "Firma";
  fixtures::write_file(signed_file, sign_pdf(fixtures::sample_form(), fixtures::read_file(id_.p12),
                                             id_.password, options));
  const QString filled = path("filled.pdf");
  const fixtures::CliRun r = fixtures::run_cli(
      {"fill", signed_file, "-o", filled, "--set", "name=Ελλάδα", "agree=true", "country=Polska"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(QJsonDocument::fromJson(r.out).object().contains("signatures_not_kept"));
  expect_kept(signed_file, filled, 1);
  // A radio group's state: its widgets switch their /AS. pyHanko's validator calls that
  // "other" for widgets that are kids of their field, which we and pdfsig do not.
  const QString chosen = path("chosen.pdf");
  ASSERT_EQ(fixtures::run_cli({"fill", filled, "-o", chosen, "--set", "choice=b"}).code, 0);
  expect_kept(signed_file, chosen, 1, false);
  QVariantMap values;
  for (const QVariant& f : forms::list_fields(fixtures::read_file(chosen)))
    values.insert(f.toMap().value("name").toString(), f.toMap().value("value"));
  EXPECT_EQ(values.value("name"), "Ελλάδα");
  EXPECT_EQ(values.value("choice"), "b");
  EXPECT_EQ(values.value("agree"), true);
  EXPECT_EQ(values.value("country"), "Polska");
}

TEST_F(CliFillSigned, CertificationWithoutChangesAndLockedFieldsRefuseTheFill) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  REQUIRE_PROGRAM("qpdf");
  const QString form = form_with({"Nome", "Altro"});
  const QString no_changes = pyhanko_sign(form, "p1.pdf", "Cert", {"--certify", "1"});
  const QString locked = pyhanko_sign(form, "locked.pdf", "Firma", {"--lock", "Nome"});
  struct Row {
    const char* name;
    QString file;
    QString set;
    const char* message;
  };
  const QList<Row> rows{
      {"certified with no changes allowed", no_changes, "Altro=x",
       "il documento è certificato senza modifiche consentite: non può essere compilato"},
      {"a field the signature locks", locked, "Nome=x",
       "il campo 'Nome' è bloccato dalla firma 'Firma': non può essere compilato"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString out = path("refused.pdf");
    const fixtures::CliRun r =
        fixtures::run_cli({"fill", row.file, "-o", out, "--set", row.set}, 60000);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(row.message)) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
  }

  // The field the lock leaves alone is filled, and the locking signature stays intact.
  const QString filled = path("other-filled.pdf");
  const fixtures::CliRun r = fixtures::run_cli({"fill", locked, "-o", filled, "--set", "Altro=y"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  expect_kept(locked, filled, 1);

  // The core refuses in the window's way of writing too, before anything is written.
  EXPECT_THROW(forms::fill_fields(fixtures::read_file(locked), {{"Nome", "x"}}, {},
                                  forms::SignedFill::rewrite),
               ArgumentError);
  EXPECT_THROW(forms::fill_fields(fixtures::read_file(no_changes), {{"Altro", "x"}}, {},
                                  forms::SignedFill::rewrite),
               ArgumentError);
}

TEST_F(CliFillSigned, AnUnsignedFormIsRewrittenAsBefore) {
  REQUIRE_PROGRAM("qpdf");
  const QByteArray form = fixtures::sample_form();
  const QVariantMap values{{"name", "Łódź"}, {"agree", true}, {"choice", "c"}};
  const QByteArray appended = forms::fill_fields(form, values);
  // Without signatures both ways of writing are today's whole rewrite: one revision.
  EXPECT_EQ(appended, forms::fill_fields(form, values, {}, forms::SignedFill::rewrite));
  EXPECT_FALSE(appended.startsWith(form));
  EXPECT_EQ(appended.count("startxref"), 1);
  const QString in = path("form.pdf"), out = path("out.pdf");
  fixtures::write_file(in, form);
  const fixtures::CliRun r =
      fixtures::run_cli({"fill", in, "-o", out, "--set", "name=Łódź", "agree=true", "choice=c"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(fixtures::read_file(out), appended);
  EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0);
}

} // namespace
