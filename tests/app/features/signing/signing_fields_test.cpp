// The window signs an empty signature field of the document chosen in "Firma digitale" (of a
// signed document as opened: incrementally), and certifies the document when asked; the
// dialog's field and certification choices.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/project/signature_library.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_field.h"
#include "core/signing/signature_verify.h"
#include "support/form_fixtures.h"
#include "support/gui/gui_helpers.h"
#include "support/local_services.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/test_identities.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/editor/editor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

namespace {

using Signing = SigningDialogs::Signing;

// A window with `pdf` opened from `src` (written there first), whose question for the signed
// copy's name answers `out`.
std::unique_ptr<MainWindow> window_signing(const QString& src, const QByteArray& pdf,
                                           const QString& out) {
  // The PDF goes to disk first because the window opens documents by path, not from bytes.
  fixtures::write_file(src, pdf);
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // The hook is kept by the controller and runs after this function has returned, so it holds its
  // own copy of the path instead of a reference to the parameter.
  mwtest::controller<SigningController>(*w).dialogs().save_file =
      [out](QWidget*, const QString&, const QString&, const QString&) { return out; };
  return w;
}

// Answers "Firma digitale" with `id`, an invisible signature in the first empty field offered
// (what is offered goes to `offered`), certifying at `certify` (0: not).
void sign_first_offered(SigningController& signing, const fixtures::TestIdentity& id,
                        QStringList& offered, int certify = 0) {
  // The identity and the level are copied into the hook, but `offered` is held by reference: the
  // caller's list has to outlive any signing request made through this controller.
  signing.dialogs().digital_sign = [&offered, id, certify](QWidget*, const QStringList& fields) {
    offered = fields;
    Signing s{id.p12, id.password, {}, {}, false};
    // value(0) yields an empty name when no field is offered, where at(0) would be out of range.
    // The tests therefore check `offered` as well as the result.
    s.field = fields.value(0);
    s.certify = certify;
    return std::optional<Signing>(s);
  };
}

} // namespace

// Drives the whole path through the window with the dialogs replaced by hooks, then reads the
// written file back twice: with our own verifier for the signature, and with QPDF for the
// certification entry.
TEST(SigningFields, TheChosenEmptyFieldIsSignedAndTheDocumentCertified) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString src = dir.filePath("modulo.pdf"), out = dir.filePath("firmato.pdf");
  std::unique_ptr<MainWindow> w = window_signing(src, fixtures::form_with_witness(), out);
  QStringList offered;
  SigningController& signing = mwtest::controller<SigningController>(*w);
  // The hook has to be in place before the action runs, since the action asks it instead of
  // showing the dialog. Level 2 is what must come back as /P further down.
  sign_first_offered(signing, id, offered, 2);
  signing.action_digital_sign();
  EXPECT_EQ(offered, QStringList{"Witness"});
  ASSERT_TRUE(QFile::exists(out));
  const QByteArray signed_pdf = fixtures::read_file(out);
  const QVariantList list = list_signatures(signed_pdf);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toMap().value("field").toString(), "Witness");
  EXPECT_TRUE(list[0].toMap().value("intact").toBool());
  // The form had one empty field. Once signed it must no longer count as empty, which also shows
  // that no second field was signed in its place.
  EXPECT_TRUE(signing::list_empty_signature_fields(signed_pdf).isEmpty());
  QPDF doc;
  // QPDF reads from the given memory without copying it, so `signed_pdf` must stay alive and
  // unchanged for as long as `doc` is used.
  doc.processMemoryFile("s", signed_pdf.constData(), size_t(signed_pdf.size()));
  // A certified PDF names its certifying signature in the catalog under /Perms /DocMDP. The
  // permission level sits deeper, in that signature's first /Reference entry, under
  // /TransformParams as /P.
  QPDFObjectHandle docmdp = doc.getRoot().getKey("/Perms").getKey("/DocMDP");
  ASSERT_TRUE(docmdp.isDictionary());
  EXPECT_EQ(docmdp.getKey("/Reference")
                .getArrayItem(0)
                .getKey("/TransformParams")
                .getKey("/P")
                .getIntValue(),
            2);
}

// Exercises the dialog alone, without a window. The widgets are changed directly and the chosen_
// methods are read back, so this covers how choices turn into values and which widgets are enabled
// meanwhile.
TEST(SigningFields, DialogOffersFieldsAndExplainsTheCertificationLevels) {
  DigitalSignDialog dlg;
  EXPECT_FALSE(dlg.field()->isEnabled()); // nothing to choose but a new field
  EXPECT_EQ(dlg.field()->itemText(0), "Nuovo campo");
  dlg.set_empty_fields({"Witness", "Revisore"});
  EXPECT_TRUE(dlg.field()->isEnabled());
  // Filling the list leaves "Nuovo campo" selected, and that entry is reported as an empty name,
  // not as its label.
  EXPECT_EQ(dlg.chosen_field(), "");
  EXPECT_TRUE(dlg.visible()->isEnabled());
  // Offered fields follow the fixed entry at index 0, so "Witness" is at 1 and "Revisore" at 2.
  dlg.field()->setCurrentIndex(2);
  EXPECT_EQ(dlg.chosen_field(), "Revisore");
  EXPECT_FALSE(dlg.visible()->isEnabled()); // the field keeps its own box

  EXPECT_EQ(dlg.certify()->text(), "Certifica documento");
  EXPECT_EQ(dlg.chosen_certification(), 0);
  // The level can be chosen only while the certification box is ticked. Unticked, the dialog
  // reports 0 whatever the level list shows.
  EXPECT_FALSE(dlg.certify_level()->isEnabled());
  auto* explained = dlg.findChild<QLabel*>("certify_explained");
  ASSERT_NE(explained, nullptr);
  dlg.certify()->setChecked(true);
  EXPECT_EQ(dlg.chosen_certification(), 2); // form filling and signing by default
  EXPECT_TRUE(explained->text().contains("compilare i campi del modulo"));
  // One telling phrase per level, in list order. They are compared through fromUtf8 because the
  // first holds an accented letter.
  const char* const words[] = {"non potrà più essere cambiato", "compilare i campi del modulo",
                               "commenti"};
  for (int i = 0; i < 3; ++i) {
    dlg.certify_level()->setCurrentIndex(i);
    // The list index counts from 0 and the certification level from 1: index 0 gives level 1,
    // index 2 gives level 3.
    EXPECT_EQ(dlg.chosen_certification(), i + 1);
    EXPECT_TRUE(explained->text().contains(QString::fromUtf8(words[i])))
        << explained->text().toStdString();
  }
}

// The dialog's answer names no field here. The field has to be found from the place clicked on the
// page, after the window has asked for a rectangle.
TEST(SigningFields, AClickOnAnEmptyFieldOfTheShownPageSignsIt) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString src = dir.filePath("modulo.pdf"), out = dir.filePath("firmato.pdf");
  std::unique_ptr<MainWindow> w = window_signing(src, fixtures::form_with_witness(), out);
  w->show_view(1);
  SigningController& signing = mwtest::controller<SigningController>(*w);
  // The last value asks for a visible signature, so the action does not sign at once: it leaves
  // the editor waiting for a place on the page.
  signing.dialogs().digital_sign = [&](QWidget*, const QStringList&) {
    return std::optional<Signing>(Signing{id.p12, id.password, {}, {}, true});
  };
  // A tool change drops the request: nothing is signed.
  signing.action_digital_sign();
  EditorWidget& editor = *peek(*w).editor();
  ASSERT_TRUE(editor.picking_rectangle());
  editor.set_tool("select");
  EXPECT_FALSE(editor.picking_rectangle());
  // Checked before the second request, because both requests would write to the same path and a
  // file left by the first would hide a failure of the second.
  EXPECT_FALSE(QFile::exists(out));

  // The field "Witness" lies at [300 100 500 160]: on the shown page (792 high) its middle
  // is at (400, 662).
  signing.action_digital_sign();
  ASSERT_TRUE(editor.picking_rectangle());
  // PDF heights count from the bottom and scene heights from the top. The middle is x = (300 +
  // 500) / 2 = 400 and y = 792 - (100 + 160) / 2 = 662, which mapFromScene turns into viewport
  // pixels.
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.mapFromScene(QPointF(400, 662)));
  // There is no waiting between the click and this check: signing has to be complete when the
  // click has been handled.
  ASSERT_TRUE(QFile::exists(out));
  const QByteArray signed_pdf = fixtures::read_file(out);
  const QVariantList list = list_signatures(signed_pdf);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toMap().value("field").toString(), "Witness");
  EXPECT_TRUE(signing::list_empty_signature_fields(signed_pdf).isEmpty());
}

// Covers the longest path: a picture from the signature library, a box dragged on the page and a
// timestamp fetched from a local service. The result is checked in the signature's record and in
// the annotation's appearance.
TEST(SigningFields, TimestampedVisibleSignatureWithTheHandwrittenPicture) {
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  fixtures::LocalTsa tsa(dir.path());
  QImage ink(120, 40, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before the stroke is drawn.
  ink.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is saved.
    QPainter p(&ink);
    p.setPen(QPen(Qt::blue, 3));
    p.drawLine(5, 30, 115, 8);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ink.save(&buffer, "PNG");
  // The library returns the name under which it stored the picture. The same name selects it in
  // the dialog's answer and removes it at the end.
  const QString picture = add_signature("mia firma", png);

  std::unique_ptr<MainWindow> w = mwtest::make_window(); // settings cleared
  // Must follow make_window, which clears the settings: written earlier, the service's address
  // would be gone when the signature is made.
  QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena")).setValue("tsa_url", tsa.url());
  const QString src = dir.filePath("doc.pdf"), out = dir.filePath("firmato.pdf");
  fixtures::write_file(src, fixtures::blank_pdf());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  w->show_view(1);
  SigningController& signing = mwtest::controller<SigningController>(*w);
  signing.dialogs().digital_sign = [&](QWidget*, const QStringList&) {
    Signing s{id.p12, id.password, {}, {}, true};
    s.picture = picture;
    s.level = 1; // B-T
    return std::optional<Signing>(s);
  };
  signing.dialogs().save_file = [&](QWidget*, const QString&, const QString&, const QString&) {
    return out;
  };
  signing.action_digital_sign();
  EditorWidget& editor = *peek(*w).editor();
  ASSERT_TRUE(editor.picking_rectangle());
  // A failure would show a message box: it is answered and its text reported.
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  // A drag and not a click: from (50, 50) to (300, 110) it marks a box 250 wide and 60 high in
  // scene units, with a move in between.
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.mapFromScene(QPointF(50, 50)));
  QTest::mouseMove(editor.viewport(), editor.mapFromScene(QPointF(150, 80)));
  QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {},
                      editor.mapFromScene(QPointF(300, 110)));
  // The setting and the library entry outlive the test, so they are removed before the first
  // ASSERT that follows, which would leave the function on failure and skip the cleaning.
  QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena")).remove("tsa_url");
  delete_signature(picture);
  EXPECT_EQ(guitest::seen_box().text, "");
  ASSERT_TRUE(QFile::exists(out));
  EXPECT_EQ(tsa.requests(), 1);
  const QByteArray signed_pdf = fixtures::read_file(out);
  // value(0) gives an empty map when there is no signature, so the expectations below fail cleanly
  // instead of reading past the list.
  const QVariantMap entry = list_signatures(signed_pdf).value(0).toMap();
  EXPECT_TRUE(entry.value("intact").toBool());
  EXPECT_TRUE(entry.value("timestamp").toMap().value("intact").toBool());
  // The picture is drawn inside the appearance.
  QPDF doc;
  doc.processMemoryFile("s", signed_pdf.constData(), size_t(signed_pdf.size()));
  QPDFObjectHandle first_page = doc.getAllPages()[0];
  // The page was blank, so the signature's widget is its first annotation. /AP /N is its normal
  // appearance, a stream whose dictionary lists under /XObject what it draws.
  QPDFObjectHandle ap = first_page.getKey("/Annots").getArrayItem(0).getKey("/AP").getKey("/N");
  EXPECT_TRUE(ap.getDict().getKey("/Resources").getKey("/XObject").isDictionary());
  EXPECT_FALSE(ap.getDict().getKey("/Resources").getKey("/XObject").getKeys().empty());
}

TEST(SigningFields, DialogOffersTimestampLevelsOnlyWithAnAuthority) {
  DigitalSignDialog dlg;
  // Single entries of a combo box are disabled through its item model, so the test reads their
  // state there; the cast is checked before use.
  auto* model = qobject_cast<QStandardItemModel*>(dlg.level()->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(dlg.level()->count(), 4);
  EXPECT_FALSE(model->item(1)->isEnabled());
  EXPECT_FALSE(model->item(3)->isEnabled());
  dlg.set_timestamps_available(true);
  EXPECT_TRUE(model->item(1)->isEnabled());
  dlg.level()->setCurrentIndex(2);
  dlg.set_timestamps_available(false);
  // Level 2 was selected when the service went away. The selection must fall back to the first
  // level instead of staying on an entry that can no longer be chosen.
  EXPECT_EQ(dlg.level()->currentIndex(), 0);
  EXPECT_FALSE(dlg.picture()->isEnabled());
  dlg.set_pictures({"a.png", "b.png"});
  EXPECT_TRUE(dlg.picture()->isEnabled());
  // An entry that stands for no picture comes first, so "a.png" is at 1 and "b.png" at 2.
  dlg.picture()->setCurrentIndex(2);
  EXPECT_EQ(dlg.chosen_picture(), "b.png");
}

// A signed document as it was opened: the empty field chosen is signed in a revision appended
// to its bytes, so the first signature stays intact (ours and pdfsig say so).
TEST(SigningFields, AnEmptyFieldOfASignedDocumentIsSignedKeepingTheFirstSignature) {
  REQUIRE_PROGRAM("pdfsig");
  QTemporaryDir dir;
  const fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  const QString src = dir.filePath("firmato-una-volta.pdf"), out = dir.filePath("firmato.pdf");
  // The first signature goes into a field of its own, named here, which leaves "Witness" empty for
  // the window to offer.
  SignOptions first;
  first.field_name = QStringLiteral("Autore");
  const QByteArray once =
      sign_pdf(fixtures::form_with_witness(), fixtures::read_file(id.p12), id.password, first);
  std::unique_ptr<MainWindow> w = window_signing(src, once, out);
  QStringList offered;
  SigningController& signing = mwtest::controller<SigningController>(*w);
  sign_first_offered(signing, id, offered);
  // Signing should not reach this question. If it does, the test fails and the answer false
  // declines to go on.
  signing.dialogs().confirm_breaking_signatures = [](QWidget*, const QStringList&) {
    ADD_FAILURE() << "a document as opened is signed without breaking anything";
    return false;
  };
  signing.action_digital_sign();
  EXPECT_EQ(offered, QStringList{"Witness"}); // the signed field is not offered
  ASSERT_TRUE(QFile::exists(out));
  const QByteArray twice = fixtures::read_file(out);
  // The strongest check of an appended revision: the earlier file is found byte for byte at the
  // start of the new one.
  EXPECT_TRUE(twice.startsWith(once));
  const QVariantList list = list_signatures(twice);
  ASSERT_EQ(list.size(), 2);
  // The list does not follow the order of signing: "Witness" was signed second and is listed
  // first. The indices below depend on this.
  EXPECT_EQ(list[0].toMap().value("field").toString(), "Witness");
  EXPECT_EQ(list[1].toMap().value("field").toString(), "Autore");
  for (const QVariant& v : list)
    EXPECT_TRUE(v.toMap().value("intact").toBool());
  // Seen from the first signature, what was added later counts as "signatures", a kind of change
  // distinct from an edit of the content.
  EXPECT_EQ(list[1].toMap().value("modification").toString(), "signatures");
  QByteArray report;
  fixtures::run_program("pdfsig", {out}, &report);
  EXPECT_EQ(report.count("Signature is Valid."), 2) << report.toStdString();
}
