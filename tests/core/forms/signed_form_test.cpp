// What the signatures of a document let a fill change, on forms built by hand as an attacker
// or an odd signer would write them: locks in the signature's references or in its field,
// included, excluded or all fields, names below a locked one, a lock on a field still empty,
// certifications named in /Perms or only in a signature. Whatever is allowed is appended
// after the original bytes; whatever is refused writes nothing.
#include "core/forms/acroform.h"
#include "core/platform/errors.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A page with the text fields "Nome", "Altro" and "Gruppo.voce" (a kid below its parent
// field), and the signature field "Firma" whose value is a signature dictionary with the
// further entries `signature` ("" for an empty field) and which carries `lock` (may be "").
// `perms` goes into the catalogue as its /Perms (may be "").
QByteArray form(const QString& signature, const QString& lock, const QString& perms) {
  const QString widget =
      QStringLiteral("/Type /Annot /Subtype /Widget /P 3 0 R /DA (/Helv 12 Tf 0 g) ");
  return fixtures::pdf_from_objects({
      // 1 catalogue, 2 pages, 3 page
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R] >> " + perms +
          " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 7 0 R 8 0 R] "
      ">>",
      // 4 "Nome", 5 "Altro", 6 "Gruppo" with its kid 7 "voce"
      "<< /FT /Tx /T (Nome) " + widget + "/Rect [72 700 300 720] >>",
      "<< /FT /Tx /T (Altro) " + widget + "/Rect [72 650 300 670] >>",
      "<< /FT /Tx /T (Gruppo) /Kids [7 0 R] >>",
      "<< /T (voce) /Parent 6 0 R " + widget + "/Rect [72 600 300 620] >>",
      // 8 the signature field, 9 its signature dictionary
      "<< /FT /Sig /T (Firma) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 0 0] " +
          (signature.isEmpty() ? QString() : QStringLiteral("/V 9 0 R ")) + lock + " >>",
      "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached "
      "/ByteRange [0 10 20 10] /Contents <00> " +
          signature + " >>",
  });
}

QString field_mdp(const QString& params) {
  return "/Reference [<< /Type /SigRef /TransformMethod /FieldMDP /TransformParams << /Type "
         "/TransformParams /V /1.2 " +
         params + " >> >>]";
}
QString doc_mdp(int p) {
  return QString("/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << "
                 "/Type /TransformParams /V /1.2 /P %1 >> >>]")
      .arg(p);
}

} // namespace

TEST(SignedForm, LocksAndCertificationsDecideWhichFieldsAFillMayChange) {
  REQUIRE_PROGRAM("qpdf");
  struct Row {
    const char* name;
    QString signature, lock, perms;
    QStringList refused, allowed;
  };
  const QString include_nome = field_mdp("/Action /Include /Fields [(Nome)]");
  const QList<Row> rows{
      {"a plain signature locks nothing", "/M (D:20260101000000Z)", "", "", {}, {"Nome", "Altro"}},
      {"FieldMDP including a field", include_nome, "", "", {"Nome"}, {"Altro", "Gruppo.voce"}},
      {"FieldMDP of all fields",
       field_mdp("/Action /All"),
       "",
       "",
       {"Nome", "Altro", "Gruppo.voce"},
       {}},
      {"FieldMDP excluding a field",
       field_mdp("/Action /Exclude /Fields [(Altro)]"),
       "",
       "",
       {"Nome", "Gruppo.voce"},
       {"Altro"}},
      {"a locked parent locks its kids",
       field_mdp("/Action /Include /Fields [(Gruppo)]"),
       "",
       "",
       {"Gruppo.voce"},
       {"Nome"}},
      {"the signed field's /Lock",
       "/M (D:20260101000000Z)",
       "/Lock << /Type /SigFieldLock /Action /Include /Fields [(Altro)] >>",
       "",
       {"Altro"},
       {"Nome"}},
      {"certified, form filling allowed",
       doc_mdp(2),
       "",
       "/Perms << /DocMDP 9 0 R >>",
       {},
       {"Nome", "Altro"}},
      {"certified, annotations allowed",
       doc_mdp(3),
       "",
       "/Perms << /DocMDP 9 0 R >>",
       {},
       {"Nome"}},
      {"certified with no changes",
       doc_mdp(1),
       "",
       "/Perms << /DocMDP 9 0 R >>",
       {"Nome", "Altro"},
       {}},
      {"no changes, named by the signature alone", doc_mdp(1), "", "", {"Nome"}, {}},
  };
  QTemporaryDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray original = form(row.signature, row.lock, row.perms);
    for (const QString& name : row.refused) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_THROW(forms::fill_fields(original, {{name, "x"}}), ArgumentError);
      EXPECT_THROW(forms::fill_fields(original, {{name, "x"}}, {}, forms::SignedFill::rewrite),
                   ArgumentError);
    }
    for (const QString& name : row.allowed) {
      SCOPED_TRACE(name.toStdString());
      const QByteArray filled = forms::fill_fields(original, {{name, "Łódź"}});
      EXPECT_TRUE(filled.startsWith(original));
      const QString out = QDir(dir.path()).filePath("out.pdf");
      fixtures::write_file(out, filled);
      EXPECT_EQ(fixtures::run_program("qpdf", {"--check", out}), 0);
      for (const QVariant& f : forms::list_fields(filled))
        if (f.toMap().value("name") == name)
          EXPECT_EQ(f.toMap().value("value").toString(), "Łódź");
    }
  }
}

TEST(SignedForm, ALockOnAFieldNotYetSignedLocksNothing) {
  // The lock comes into force with the signature: until then the field is only a promise.
  const QByteArray original = form("", "/Lock << /Type /SigFieldLock /Action /All >>", "");
  const QByteArray filled = forms::fill_fields(original, {{"Nome", "x"}});
  // No signature at all: the document is rewritten as every unsigned form is.
  EXPECT_FALSE(filled.startsWith(original));
}
