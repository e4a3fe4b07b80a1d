// Our verdicts beside pyHanko's validator on the same files: every signature of the corpus's
// signed files, and of files signed and then changed by pyHanko's library and by us, gets the
// same `intact` and a modification level pyHanko agrees with.
//
// pyHanko names its levels a little differently: a new signature is "form_filling" to it and
// validation data or a timestamp "lta_updates", both our `signatures`; its default policy has
// no rule for annotations, so what we call `annotations` it calls "other".
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares our signature verdicts with pyHanko's on existing signed files and on files produced
// during the test. The fixture's helpers each write one file and return its path, so the output of
// one step can be the input of the next. expect_agreement then reads the finished file twice, once
// through the Python script and once through list_signatures, and matches the two results by field
// name. The fixture's directory and identity must exist before a helper runs, which SetUp ensures.
const QString SCRIPTS = QStringLiteral(MORVENA_SOURCE_DIR "/tests/support/python/");

// pyHanko's verdicts on `path`, by field.
QMap<QString, QJsonObject> pyhanko_verdicts(const QString& path) {
  QByteArray out;
  // A non-fatal check, because gtest's ASSERT macros need a function that returns void. Output
  // that is not a JSON array gives an empty map, which the size check in expect_agreement then
  // meets.
  EXPECT_EQ(fixtures::run_program(fixtures::test_venv_python(),
                                  {SCRIPTS + "pyhanko_verdicts.py", path}, &out),
            0)
      << path.toStdString();
  // Keyed by field name, so two entries for one field would collapse into one and show up as a
  // size difference.
  QMap<QString, QJsonObject> by_field;
  for (const QJsonValue v : QJsonDocument::fromJson(out).array())
    by_field.insert(v.toObject().value("field").toString(), v.toObject());
  return by_field;
}

// pyHanko's level names that agree with ours.
bool levels_agree(const QString& ours, const QString& theirs) {
  if (ours == "signatures")
    return theirs == "lta_updates" || theirs == "form_filling";
  if (ours == "annotations")
    return theirs == "annotations" || theirs == "other";
  // The remaining names must match exactly: "form_filling" on our side against "lta_updates" on
  // theirs is a disagreement.
  return ours == theirs;
}

// Compares every signature of `path`; `context` names the file in failures.
void expect_agreement(const QString& path, const std::string& context) {
  const QMap<QString, QJsonObject> theirs = pyhanko_verdicts(path);
  const QVariantList ours = list_signatures(fixtures::read_file(path));
  // A fatal check leaves only this function, so the callers' loops go on to the next file.
  ASSERT_EQ(ours.size(), theirs.size()) << context;
  for (const QVariant& v : ours) {
    const QVariantMap e = v.toMap();
    const QString field = e.value("field").toString();
    // Equal counts do not prove equal names, and a field absent from the map would be compared
    // with an empty object.
    ASSERT_TRUE(theirs.contains(field)) << context << ": " << field.toStdString();
    const QJsonObject t = theirs.value(field);
    ASSERT_FALSE(t.contains("error"))
        << context << ": " << t.value("error").toString().toStdString();
    // Our single flag stands against two of theirs: if pyHanko says intact but not valid, ours has
    // to be false.
    EXPECT_EQ(e.value("intact").toBool(), t.value("intact").toBool() && t.value("valid").toBool())
        << context << ": " << field.toStdString();
    EXPECT_TRUE(
        levels_agree(e.value("modification").toString(), t.value("modification").toString()))
        << context << ": " << field.toStdString() << " ours "
        << e.value("modification").toString().toStdString() << ", pyHanko "
        << t.value("modification").toString().toStdString() << " ("
        << e.value("modification_detail").toString().toStdString() << ")";
    EXPECT_EQ(e.value("digest").toString(), t.value("md").toString()) << context;
  }
}

class PyhankoAgreement : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    id_ = fixtures::self_signed_identity(dir_.path());
  }
  QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Runs the pyHanko writer script; the output file is `out`.
  QString make(const QStringList& args, const QString& out) {
    // The output path goes third, after the command and the input. For example, fill with Nome and
    // Mario becomes: fill, input, output, Nome, Mario.
    QStringList full{SCRIPTS + "pyhanko_make.py", args.value(0), args.value(1), path(out)};
    full += args.mid(2);
    EXPECT_EQ(fixtures::run_program(fixtures::test_venv_python(), full), 0)
        << full.join(' ').toStdString();
    return path(out);
  }
  QString sign_ours(const QString& in, const QString& out, const QString& field) {
    SignOptions options;
    options.field_name = field;
    fixtures::write_file(path(out), sign_pdf(fixtures::read_file(in), fixtures::read_file(id_.p12),
                                             id_.password, options));
    return path(out);
  }
  // Only builds the arguments that follow the output path and runs nothing; extra options such as
  // --certify come last.
  QStringList pyhanko_sign(const QString& field, const QStringList& more = {}) const {
    return QStringList{id_.p12, id_.password, field} + more;
  }
  QTemporaryDir dir_;
  fixtures::TestIdentity id_;
};

} // namespace

TEST_F(PyhankoAgreement, CorpusSignaturesGetPyhankosVerdict) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  const QString corpus = fixtures::corpus_dir();
  if (corpus.isEmpty())
    GTEST_SKIP() << "the shared corpus is not present";
  const QStringList files = QDir(corpus + "/signed").entryList({"*.pdf"}, QDir::Files);
  // Without this, a corpus folder holding no PDF would pass with nothing compared.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& f : files)
    expect_agreement(corpus + "/signed/" + f, f.toStdString());
}

TEST_F(PyhankoAgreement, FilesSignedAndChangedByPyhankoAndByUsGetPyhankosVerdict) {
  REQUIRE_TEST_PYTHON_MODULE("pyhanko");
  const QString base = path("base.pdf");
  fixtures::write_file(base, fixtures::blank_pdf());
  const QString form = make({"add-text-field", base, "Nome"}, "form.pdf");
  auto sign_py = [&](const QString& in, const QString& out, const QString& field,
                     const QStringList& more = {}) {
    return make(QStringList{"sign", in} + pyhanko_sign(field, more), out);
  };
  // Both signatures start from the same form, so these two rows differ in the signer and the field
  // name, not in the content.
  const QString theirs = sign_py(form, "theirs.pdf", "Sig1");
  const QString ours = sign_ours(form, "ours.pdf", "Firma");
  struct Row {
    QString name;
    QString file;
  };
  // Building the list already writes its files, before the first comparison, so each row needs an
  // output name of its own or it would overwrite an earlier one.
  QList<Row> rows{
      {"signed by pyHanko", theirs},
      {"signed by us", ours},
      {"pyHanko's signature, field filled", make({"fill", theirs, "Nome", "Mario"}, "t-fill.pdf")},
      {"our signature, field filled", make({"fill", ours, "Nome", "Mario"}, "o-fill.pdf")},
      {"our signature, annotated", make({"annotate", ours}, "o-annot.pdf")},
      {"pyHanko's signature, signed by us", sign_ours(theirs, "t-ours.pdf", "Firma")},
      {"our signature, signed by pyHanko", sign_py(ours, "o-theirs.pdf", "Sig2")},
      {"SHA-1 signature", sign_py(form, "sha1.pdf", "Sig1", {"--md", "sha1"})},
  };
  for (int p : {1, 2, 3}) {
    const QString certified =
        sign_py(form, QString("cert%1.pdf").arg(p), "Cert", {"--certify", QString::number(p)});
    rows.append({QString("certified P=%1").arg(p), certified});
    rows.append({QString("certified P=%1, filled").arg(p),
                 make({"fill", certified, "Nome", "Mario"}, QString("cert%1-fill.pdf").arg(p))});
    rows.append({QString("certified P=%1, annotated").arg(p),
                 make({"annotate", certified}, QString("cert%1-annot.pdf").arg(p))});
    // P=1 is left out because sign_pdf throws on a document certified without changes, so there
    // would be no file to compare.
    if (p != 1)
      rows.append({QString("certified P=%1, signed by us").arg(p),
                   sign_ours(certified, QString("cert%1-signed.pdf").arg(p), "Firma")});
  }
  for (const Row& r : rows)
    expect_agreement(r.file, r.name.toStdString());
}
