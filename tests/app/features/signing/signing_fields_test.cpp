// The window signs an empty signature field of the document chosen in "Firma digitale", and
// certifies the document when asked; the dialog's field and certification choices.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/signing/signature_field.h"
#include "core/signing/signature_verify.h"
#include "support/form_fixtures.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/editor/editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace {

using Signing = SigningDialogs::Signing;

QByteArray form_with_witness() {
  return fixtures::pdf_from_objects(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Witness) /Rect [300 100 500 160] /P 3 0 R "
       "/F 4 >>"});
}

} // namespace

TEST(SigningFields, TheChosenEmptyFieldIsSignedAndTheDocumentCertified) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  const QString src = dir.filePath("modulo.pdf"), out = dir.filePath("firmato.pdf");
  fixtures::write_file(src, form_with_witness());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  QStringList offered;
  SigningController& signing = mwtest::controller<SigningController>(*w);
  signing.dialogs().digital_sign = [&](QWidget*, const QStringList& fields) {
    offered = fields;
    Signing s{id.p12, id.password, {}, {}, false};
    s.field = fields.value(0);
    s.certify = 2;
    return std::optional<Signing>(s);
  };
  signing.dialogs().save_file = [&](QWidget*, const QString&, const QString&, const QString&) {
    return out;
  };
  signing.action_digital_sign();
  EXPECT_EQ(offered, QStringList{"Witness"});
  ASSERT_TRUE(QFile::exists(out));
  const QByteArray signed_pdf = fixtures::read_file(out);
  const QVariantList list = list_signatures(signed_pdf);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toMap().value("field").toString(), "Witness");
  EXPECT_TRUE(list[0].toMap().value("intact").toBool());
  EXPECT_TRUE(signing::list_empty_signature_fields(signed_pdf).isEmpty());
  QPDF doc;
  doc.processMemoryFile("s", signed_pdf.constData(), size_t(signed_pdf.size()));
  QPDFObjectHandle docmdp = doc.getRoot().getKey("/Perms").getKey("/DocMDP");
  ASSERT_TRUE(docmdp.isDictionary());
  EXPECT_EQ(docmdp.getKey("/Reference")
                .getArrayItem(0)
                .getKey("/TransformParams")
                .getKey("/P")
                .getIntValue(),
            2);
}

TEST(SigningFields, DialogOffersFieldsAndExplainsTheCertificationLevels) {
  DigitalSignDialog dlg;
  EXPECT_FALSE(dlg.field()->isEnabled()); // nothing to choose but a new field
  EXPECT_EQ(dlg.field()->itemText(0), "Nuovo campo");
  dlg.set_empty_fields({"Witness", "Revisore"});
  EXPECT_TRUE(dlg.field()->isEnabled());
  EXPECT_EQ(dlg.chosen_field(), "");
  EXPECT_TRUE(dlg.visible()->isEnabled());
  dlg.field()->setCurrentIndex(2);
  EXPECT_EQ(dlg.chosen_field(), "Revisore");
  EXPECT_FALSE(dlg.visible()->isEnabled()); // the field keeps its own box

  EXPECT_EQ(dlg.certify()->text(), "Certifica documento");
  EXPECT_EQ(dlg.chosen_certification(), 0);
  EXPECT_FALSE(dlg.certify_level()->isEnabled());
  auto* explained = dlg.findChild<QLabel*>("certify_explained");
  ASSERT_NE(explained, nullptr);
  dlg.certify()->setChecked(true);
  EXPECT_EQ(dlg.chosen_certification(), 2); // form filling and signing by default
  EXPECT_TRUE(explained->text().contains("compilare i campi del modulo"));
  const char* const words[] = {"non potrà più essere cambiato", "compilare i campi del modulo",
                               "commenti"};
  for (int i = 0; i < 3; ++i) {
    dlg.certify_level()->setCurrentIndex(i);
    EXPECT_EQ(dlg.chosen_certification(), i + 1);
    EXPECT_TRUE(explained->text().contains(QString::fromUtf8(words[i])))
        << explained->text().toStdString();
  }
}

TEST(SigningFields, AClickOnAnEmptyFieldOfTheShownPageSignsIt) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  const QString src = dir.filePath("modulo.pdf"), out = dir.filePath("firmato.pdf");
  fixtures::write_file(src, form_with_witness());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  w->show_view(1);
  SigningController& signing = mwtest::controller<SigningController>(*w);
  signing.dialogs().digital_sign = [&](QWidget*, const QStringList&) {
    return std::optional<Signing>(Signing{id.p12, id.password, {}, {}, true});
  };
  signing.dialogs().save_file = [&](QWidget*, const QString&, const QString&, const QString&) {
    return out;
  };
  // A tool change drops the request: nothing is signed.
  signing.action_digital_sign();
  EditorWidget& editor = *peek(*w).editor();
  ASSERT_TRUE(editor.picking_rectangle());
  editor.set_tool("select");
  EXPECT_FALSE(editor.picking_rectangle());
  EXPECT_FALSE(QFile::exists(out));

  // The field "Witness" lies at [300 100 500 160]: on the shown page (792 high) its middle
  // is at (400, 662).
  signing.action_digital_sign();
  ASSERT_TRUE(editor.picking_rectangle());
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.mapFromScene(QPointF(400, 662)));
  ASSERT_TRUE(QFile::exists(out));
  const QByteArray signed_pdf = fixtures::read_file(out);
  const QVariantList list = list_signatures(signed_pdf);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toMap().value("field").toString(), "Witness");
  EXPECT_TRUE(signing::list_empty_signature_fields(signed_pdf).isEmpty());
}
