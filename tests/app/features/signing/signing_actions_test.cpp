// "Firma digitale (PAdES)…" and "Verifica firme digitali…" through the real window, and the
// DigitalSignDialog itself, with the dialogs answered.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/signature_verify.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/test_identities.h"
#include "ui/dialogs/digital_sign_dialog.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

using Signing = SigningDialogs::Signing;

// A main window with its dialogs answered, plus a throwaway signing identity and output path. The
// directory is declared first because the identity and the output path are initialised from it;
// members are destroyed in reverse order, so the window goes before the directory is removed.
struct Fixture {
  QTemporaryDir dir;
  fixtures::TestIdentity id = fixtures::self_signed_identity(dir.path());
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  QString out = dir.filePath("firmato.pdf");
  QString proposed; // what the save question proposed last

  // Opens two blank pages of 595 by 842 points with no signature; tests that need a document call
  // this before running an action.
  void open_blank() {
    const QString src = dir.filePath("doc.pdf");
    fixtures::write_file(src, fixtures::blank_pdf(595, 842, 2));
    mwtest::controller<LifecycleController>(*w).open_path(src);
  }
  // Replaces both questions of the signing action. The answer is copied into the hook, so changing
  // a Signing afterwards has no effect until this is called again.
  void answer(const Signing& s) {
    mwtest::controller<SigningController>(*w).dialogs().digital_sign =
        [s](QWidget*, const QStringList&) { return std::optional<Signing>(s); };
    mwtest::controller<SigningController>(*w).dialogs().save_file =
        [this](QWidget*, const QString&, const QString& proposal, const QString&) {
          // The proposal is only recorded; the output path is fixed, so a test can compare the
          // proposed name without depending on it for the file.
          proposed = proposal;
          return out;
        };
  }
  Signing identity(bool visible = false) const {
    return Signing{id.p12, id.password, {}, {}, visible};
  }
  // The report: a message box's title and text, or "Firme digitali|" and the verdict lines
  // (each followed by " [green]" when it is shown green).
  QString verify_report() {
    // Emptied first, so that a box seen by an earlier call cannot be returned as this report.
    guitest::seen_box() = {};
    QStringList lines;
    mwtest::controller<SigningController>(*w).dialogs().show_verification =
        [&](QWidget*, const QList<VerdictLine>& shown, const std::function<void(int)>&,
            const std::function<std::optional<QList<VerdictLine>>()>&) {
          for (const VerdictLine& l : shown)
            lines << l.text + (l.good ? " [green]" : "");
        };
    // Armed before the action, because a modal box runs its own event loop and the action would
    // not return until it is closed.
    guitest::answer_next_modal(guitest::close_message_box);
    mwtest::controller<SigningController>(*w).action_verify_signatures();
    // Verdict lines mean the list was shown; without them the outcome was a message box, as for a
    // document with no signatures.
    if (!lines.isEmpty())
      return "Firme digitali|" + lines.join('\n');
    return guitest::seen_box().title + "|" + guitest::seen_box().text;
  }
};

// The rectangle of the first annotation on a page, counted from zero. Taking entry 0 is enough
// because the fixture's pages are blank, so the signature's widget is the only annotation there.
QPDFObjectHandle::Rectangle widget_rect(const QByteArray& pdf, int page_index) {
  QPDF doc;
  // QPDF reads from this buffer without copying it, so the bytes must outlive the local document.
  // The "s" is just the name it uses in messages.
  doc.processMemoryFile("s", pdf.constData(), size_t(pdf.size()));
  QPDFObjectHandle page =
      QPDFPageDocumentHelper(doc).getAllPages()[size_t(page_index)].getObjectHandle();
  return page.getKey("/Annots").getArrayItem(0).getKey("/Rect").getArrayAsRectangle();
}

} // namespace

TEST(SigningActions, ActionsAreBuiltAndNeedADocument) {
  Fixture f;
  EXPECT_FALSE(
      feature_actions::pending(mwtest::controller<SigningController>(*f.w).actions().digital_sign));
  EXPECT_FALSE(feature_actions::pending(
      mwtest::controller<SigningController>(*f.w).actions().verify_signatures));
  bool asked = false;
  mwtest::controller<SigningController>(*f.w).dialogs().digital_sign = [&](QWidget*,
                                                                           const QStringList&) {
    // Reaching this hook at all is the failure: without a document the action must stop at the
    // status bar message, before asking for an identity.
    asked = true;
    return std::optional<Signing>();
  };
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  EXPECT_FALSE(asked);
  EXPECT_EQ(f.w->statusBar()->currentMessage(), "Apri prima un documento");
}

TEST(SigningActions, SignsTheBakedCopyIntoANewFileInvisiblyFromTheOrganizer) {
  Fixture f;
  f.open_blank();
  // Kept to show that signing works on a copy: afterwards the open document must serialise to the
  // same bytes and still not be dirty.
  const QByteArray before = peek(*f.w).document().tobytes();
  f.answer(f.identity(/*visible*/ true)); // ticked, but no page is shown in the editor
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  ASSERT_TRUE(QFile::exists(f.out));
  EXPECT_EQ(f.proposed, f.dir.filePath("documento_firmato.pdf")); // beside the document
  EXPECT_EQ(f.w->statusBar()->currentMessage(), "PDF firmato salvato: firmato.pdf");
  const QByteArray signed_pdf = fixtures::read_file(f.out);
  const QVariantList list = list_signatures(signed_pdf);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].toMap().value("intact"), QVariant(true));
  // Even an invisible signature has a widget, here on the first page; its rectangle simply has no
  // width.
  const QPDFObjectHandle::Rectangle r = widget_rect(signed_pdf, 0);
  EXPECT_EQ(r.urx - r.llx, 0); // invisible
  EXPECT_EQ(peek(*f.w).document().tobytes(), before);
  EXPECT_FALSE(f.w->is_dirty());
}

TEST(SigningActions, VisibleSignatureGoesOnTheEditorsPage) {
  Fixture f;
  f.open_blank();
  f.w->show_view(1);
  peek(*f.w).editor()->goto_page(1);
  ASSERT_EQ(peek(*f.w).editor()->current_index(), 1);
  f.answer(f.identity(/*visible*/ true));
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  // The box is the one the user then drags on the page (scene points, top-left origin).
  EditorWidget& editor = *peek(*f.w).editor();
  ASSERT_TRUE(editor.picking_rectangle());
  // The identity is already answered, but nothing is written until the rectangle is drawn.
  EXPECT_FALSE(QFile::exists(f.out));
  editor.zoom_to(1.0); // one pixel per point: the drag lands within a point of its target
  QWidget* vp = editor.viewport();
  // The drag runs from (385, 752) to (555, 802) in scene points. PDF counts y from the bottom of
  // the 842-point page, so the edges become 842 - 802 = 40 and 842 - 752 = 90, giving a box 170
  // wide and 50 high.
  QTest::mousePress(vp, Qt::LeftButton, {}, editor.mapFromScene(QPointF(385, 752)));
  // A point inside the box: the corners come from the press and the release, not from here.
  QTest::mouseMove(vp, editor.mapFromScene(QPointF(470, 780)));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, editor.mapFromScene(QPointF(555, 802)));
  EXPECT_FALSE(editor.picking_rectangle());
  // Checked straight after the release, so signing has to finish within that event.
  ASSERT_TRUE(QFile::exists(f.out));
  const QPDFObjectHandle::Rectangle r = widget_rect(fixtures::read_file(f.out), 1);
  EXPECT_NEAR(r.llx, 385, 1);
  EXPECT_NEAR(r.lly, 40, 1);
  EXPECT_NEAR(r.urx, 555, 1);
  EXPECT_NEAR(r.ury, 90, 1);
}

TEST(SigningActions, MissingIdentityAndWrongPasswordAreReported) {
  Fixture f;
  f.open_blank();
  // A default Signing carries no identity path, as if the dialog had been accepted empty.
  f.answer(Signing{});
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  EXPECT_EQ(guitest::seen_box().title, "Firma digitale");
  EXPECT_EQ(guitest::seen_box().text, "Nessuna identità selezionata.");

  Signing wrong = f.identity();
  // Only the password differs from a working identity, so the error can come from nothing else.
  wrong.password = "sbagliata";
  f.answer(wrong);
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  EXPECT_EQ(guitest::seen_box().title, "Firma digitale");
  EXPECT_EQ(guitest::seen_box().text, "certificato o password non validi");
  // Covers both attempts, since they share the output path.
  EXPECT_FALSE(QFile::exists(f.out));
}

TEST(SigningActions, VerificationReportsTheFileAsItWasOpened) {
  Fixture f;
  f.open_blank();
  // An unsigned document is reported in a message box, hence a title different from that of the
  // verdict list.
  EXPECT_EQ(f.verify_report(), "Verifica firme|Il documento non contiene firme digitali.");
  EXPECT_EQ(mwtest::controller<EditingController>(*f.w).count_signatures(), 0);

  f.answer(f.identity());
  mwtest::controller<SigningController>(*f.w).action_digital_sign();
  const QByteArray signed_pdf = fixtures::read_file(f.out);
  mwtest::controller<LifecycleController>(*f.w).open_path(f.out);
  // Intact and unchanged, but self-signed: not green, and the line says why.
  EXPECT_EQ(f.verify_report(), "Firme digitali|• CN=Mario Rossi, O=Morvena Test: certificato "
                               "autofirmato, non attendibile");
  EXPECT_EQ(mwtest::controller<EditingController>(*f.w).count_signatures(), 1);

  // Extended with new content after signing.
  signing::IncrementalWriter writer(signed_pdf);
  // The new revision is appended behind the signed bytes, which stay as they were. The verdict
  // therefore speaks of added content rather than of damage, and still names the signer.
  QPDFObjectHandle page = QPDFPageDocumentHelper(writer.pdf()).getAllPages()[0].getObjectHandle();
  page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
  writer.changed(page);
  const QString extended = f.dir.filePath("esteso.pdf");
  fixtures::write_file(extended, writer.write().bytes);
  mwtest::controller<LifecycleController>(*f.w).open_path(extended);
  EXPECT_EQ(f.verify_report(), "Firme digitali|• CN=Mario Rossi, O=Morvena Test: MODIFICATO "
                               "dopo la firma (contenuto aggiunto in una revisione successiva); "
                               "certificato autofirmato, non attendibile");

  // Bytes flipped inside the signed range: modified, the field named when no signer is read.
  QByteArray flipped = signed_pdf;
  // Offset 2 from the slash is the "e", so the first "/MediaBox" becomes "/MxdiaBox". The length
  // is unchanged, so every later offset in the file still holds and only the signed content
  // differs.
  flipped[flipped.indexOf("/MediaBox") + 2] = 'x';
  const QString broken = f.dir.filePath("alterato.pdf");
  fixtures::write_file(broken, flipped);
  mwtest::controller<LifecycleController>(*f.w).open_path(broken);
  // Only the ending is compared: what stands before the colon is left open, and no remark about
  // the certificate may follow.
  EXPECT_TRUE(f.verify_report().endsWith(": MODIFICATO dopo la firma"));
}

// Follows one dialog through its states: empty, chooser cancelled, file chosen, missing path
// typed, and existing path typed with stray spaces. OK must track whether the path names a file.
TEST(DigitalSignDialogTest, FieldsAndTheIdentityChoice) {
  DigitalSignDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), "Firma digitale");
  EXPECT_EQ(dlg.p12_path(), "");
  EXPECT_FALSE(dlg.visible()->isChecked());
  EXPECT_EQ(dlg.pwd()->echoMode(), QLineEdit::Password);
  QString title, filter;
  QString answer;
  // Stands in for the file chooser. It captures the answer by reference, so the same hook first
  // returns an empty path, like a cancelled chooser, and later the real one.
  dlg.choose_file = [&](QWidget*, const QString& t, const QString& fl) {
    title = t;
    filter = fl;
    return answer;
  };
  auto* choose = dlg.findChild<QPushButton*>("choose");
  ASSERT_NE(choose, nullptr);
  EXPECT_EQ(choose->text(), "Scegli…");
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(title, "Identità digitale");
  EXPECT_EQ(filter, "Certificati PKCS#12 (*.p12 *.pfx)");
  EXPECT_EQ(dlg.p12_path(), ""); // nothing chosen
  QTemporaryDir dir;
  answer = dir.filePath("io.p12");
  // The content is deliberately no valid PKCS#12 data: OK depends on the file being there, and
  // whether it can be opened as an identity shows only when signing.
  fixtures::write_file(answer, "not a real identity, but a file");
  QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  EXPECT_FALSE(ok->isEnabled()); // without an identity OK keeps the entries: it waits
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(dlg.p12_path(), answer);
  EXPECT_EQ(dlg.findChild<QLineEdit*>("p12_path")->text(), answer);
  EXPECT_TRUE(ok->isEnabled());
  // The field takes what is typed or pasted too; a path that names no file disables OK.
  auto* field = dlg.findChild<QLineEdit*>("p12_path");
  EXPECT_FALSE(field->isReadOnly());
  // Cleared before typing, because key clicks insert into the existing text and would otherwise
  // extend the old path.
  field->clear();
  QTest::keyClicks(field, dir.filePath("missing.p12"));
  // The typed path is still returned as it stands; only the OK button reflects that no such file
  // exists.
  EXPECT_EQ(dlg.p12_path(), dir.filePath("missing.p12"));
  EXPECT_FALSE(ok->isEnabled());
  field->clear();
  // Spaces around a pasted path are dropped, so the returned path equals the plain one and OK is
  // enabled again.
  QTest::keyClicks(field, "  " + answer + " ");
  EXPECT_EQ(dlg.p12_path(), answer);
  EXPECT_TRUE(ok->isEnabled());
}
