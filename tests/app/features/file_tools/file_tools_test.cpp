// "Comprimi PDF…", "Proteggi con password…" and "Rimuovi password da un PDF…" driven through
// the real window, with the dialogs answered.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/dialogs/lifecycle_dialogs.h"
#include "ui/dialogs/tool_dialogs.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {
// Answers the save dialog of the FileToolsController with `name` inside `dir` and returns that
// path for the later checks. It replaces whatever save handler was set before. `title` and
// `proposal` are optional: when given, they receive the dialog title and the proposed path, so the
// caller's strings must live for as long as the handler may run.
QString save_to(QTemporaryDir& dir, MainWindow& w, const QString& name, QString* title = nullptr,
                QString* proposal = nullptr) {
  const QString path = dir.filePath(name);
  mwtest::controller<FileToolsController>(w).dialogs().save_file =
      [=](QWidget*, const QString& t, const QString& p, const QString&) {
        if (title)
          *title = t;
        if (proposal)
          *proposal = p;
        return path;
      };
  return path;
}
} // namespace

TEST(ToolActions, ActionsAreWiredAndNeedADocumentExceptUnprotect) {
  auto w = mwtest::make_window();
  EXPECT_FALSE(mwtest::controller<FileToolsController>(*w).actions().compress->isEnabled());
  EXPECT_FALSE(mwtest::controller<FileToolsController>(*w).actions().protect->isEnabled());
  // Unprotect picks its own file through the open dialog, so it has to work in an empty window.
  EXPECT_TRUE(mwtest::controller<FileToolsController>(*w).actions().unprotect->isEnabled());
  bool asked = false;
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [&](QWidget*) {
    asked = true;
    return std::optional<QString>();
  };
  // Called directly, past the disabled action, so the method's own check for an open document is
  // what stops it here, before the option dialog.
  mwtest::controller<FileToolsController>(*w).action_compress();
  EXPECT_FALSE(asked);
  EXPECT_EQ(w->statusBar()->currentMessage(), "Apri prima un documento");
}

// Takes a two-page document with one text overlay through the preset, the save dialog and the
// final box, then reads the written file back to check its pages and text, and compares the open
// document with its state before the call.
TEST(ToolActions, CompressWritesTheBakedCopyAndReportsTheSaving) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("doc.pdf");
  fixtures::write_file(src, fixtures::blank_pdf(612, 792, 2));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // set_page_items takes the page's whole list, so the new text box is added to the items already
  // there. The blank page had none, hence the single item expected at the end.
  peek(*w).document().set_page_items(
      0, peek(*w).document().page(0).items +
             QVariantList{QVariantMap{{"type", "textbox"},
                                      {"rect", QVariantList{50, 50, 300, 80}},
                                      {"text", "Nota"},
                                      {"font", "Arial"},
                                      {"size", 12}}});
  // Taken after the overlay is placed, so the comparison at the end shows only what compressing
  // did to the document.
  const QByteArray before = peek(*w).document().tobytes();
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [&](QWidget*) {
    return std::optional<QString>("Alta qualità");
  };
  QString title, proposal;
  const QString out = save_to(dir, *w, "piccolo.pdf", &title, &proposal);
  // Emptied first, so that the checks below cannot pass on a box seen by an earlier test.
  guitest::seen_box() = {};
  // Must be armed before the action: the box is modal and would hold action_compress until
  // something answers it.
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_compress();
  EXPECT_EQ(title, "Salva PDF compresso");
  EXPECT_EQ(proposal, dir.filePath("compresso.pdf")); // beside the document
  ASSERT_TRUE(QFile::exists(out));
  EXPECT_EQ(guitest::seen_box().title, "Compressione completata");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Dimensione: "))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(guitest::seen_box().text.contains("% in meno)"));
  const QByteArray out_bytes = fixtures::read_file(out);
  auto pdf = open_qpdf(out_bytes, {});
  EXPECT_EQ(QPDFPageDocumentHelper(*pdf).getAllPages().size(), 2u);
  // The checks above need no outside program; the ones from here on need pdftotext.
  REQUIRE_PROGRAM("pdftotext");
  QProcess text;
  // The "-" sends the extracted text to standard output, where the process object can read it.
  text.start("pdftotext", {out, "-"});
  // False when the program could not start or ran past 30 seconds; the exit code and the output
  // mean something only after this holds.
  ASSERT_TRUE(text.waitForFinished(30000));
  EXPECT_EQ(text.exitCode(), 0);
  EXPECT_TRUE(text.readAllStandardOutput().contains("Nota")); // the overlay is drawn in
  EXPECT_EQ(peek(*w).document().tobytes(), before);           // the working copy is untouched
  EXPECT_EQ(peek(*w).document().page(0).items.size(), 1);
}

// The size shown in the box must be that of the file on disk. The PDF is put together by hand
// because its bulk has to lie outside the objects, where a rewrite drops it.
TEST(ToolActions, CompressionMeasuresAgainstTheFileAsOpened) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("gonfio.pdf");
  // A 300 000-byte comment after the header: the file is large, the working copy (a rewrite)
  // and so the baked copy are not.
  QByteArray pdf = "%PDF-1.4\n%" + QByteArray(300000, 'x') + "\n";
  // Byte position of each object, noted just before the object is appended. The first is 300011: 9
  // bytes of header line, the percent sign, 300000 fillers and a newline. After the append the
  // list's size is also the object's number, 1 for the catalog.
  QList<qint64> offsets;
  for (const char* body :
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}) {
    offsets.append(pdf.size());
    pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qint64 xref = pdf.size();
  // The table covers four entries, 0 to 3: object 0 is the customary head of the free list, and
  // the three objects above follow in order.
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  // A table entry must be exactly 20 bytes long, so the offset is padded with zeros to ten digits:
  // 300011 becomes "0000300011 00000 n " and a newline.
  for (qint64 o : offsets)
    pdf += QString("%1 00000 n \n").arg(o, 10, 10, QChar('0')).toLatin1();
  // /Size counts object 0 too, hence 4 for three objects. startxref needs the position of the word
  // "xref", which is why it was noted before the table was appended.
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  fixtures::write_file(src, pdf);
  const qint64 file_size = QFileInfo(src).size();
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // The premise of the test: if the working copy were as large as the file, both ways of measuring
  // would give the same text and the checks below would prove nothing.
  ASSERT_LT(peek(*w).document().tobytes().size(), file_size / 10);
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [&](QWidget*) {
    return std::optional<QString>("Alta qualità");
  };
  save_to(dir, *w, "piccolo.pdf", nullptr, nullptr);
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_compress();
  // About 300 300 bytes read as "0.30 MB". Measured from the working copy, which is under a tenth
  // of that, the figure would be 0.03 at most.
  EXPECT_TRUE(guitest::seen_box().text.startsWith(
      "Dimensione: " + QString::number(file_size / 1e6, 'f', 2) + " MB → "))
      << guitest::seen_box().text.toStdString();
  EXPECT_TRUE(guitest::seen_box().text.endsWith("% in meno)"));
  EXPECT_FALSE(guitest::seen_box().text.contains("(0% in meno)"));
}

// The dialog's answer goes in as a Protection, and the written file is then opened three ways:
// without a password, with the opening one and with the owner's.
TEST(ToolActions, ProtectSavesAProtectedCopy) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("doc.pdf");
  fixtures::write_file(src, fixtures::blank_pdf());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  mwtest::controller<FileToolsController>(*w).dialogs().protect = [](QWidget*) {
    // In order: the opening password, printing refused, copying allowed, the owner password. The
    // permission checks below follow these two flags.
    return std::optional<FileToolsDialogs::Protection>({"chiave", false, true, "padrona"});
  };
  QString proposal;
  const QString out = save_to(dir, *w, "chiuso.pdf", nullptr, &proposal);
  mwtest::controller<FileToolsController>(*w).action_protect();
  EXPECT_EQ(proposal, dir.filePath("protetto.pdf"));
  // Success is reported in the status bar, so no answer to a message box is armed in this test.
  EXPECT_EQ(w->statusBar()->currentMessage(), "PDF protetto salvato: " + out);
  EXPECT_THROW(open_qpdf(fixtures::read_file(out), {}), PasswordError);
  const QByteArray out_bytes = fixtures::read_file(out);
  // Printing is restricted for the opening password; the owner password the user chose
  // lifts the restriction again.
  auto pdf = open_qpdf(out_bytes, "chiave");
  // The opening password gives a user's access, so the permission flags read next are the
  // restricted ones. Had it matched as owner, they would say nothing about what a plain reader may
  // do.
  EXPECT_FALSE(pdf->ownerPasswordMatched());
  EXPECT_FALSE(pdf->allowPrintLowRes());
  EXPECT_TRUE(pdf->allowExtractAll());
  EXPECT_TRUE(open_qpdf(out_bytes, "padrona")->ownerPasswordMatched());
  EXPECT_FALSE(decrypt_pdf(out_bytes, "padrona").contains("/Encrypt"));
  REQUIRE_PROGRAM("qpdf");
  QProcess show;
  // The opening password has to be passed, since the file does not open without one; the
  // permissions are then those of a reader who has only that password.
  show.start("qpdf", {"--show-encryption", "--password=chiave", out});
  ASSERT_TRUE(show.waitForFinished());
  EXPECT_TRUE(show.readAllStandardOutput().contains("print high resolution: not allowed"));
}

// The password is asked again until it fits or the prompt is cancelled, with `wrong` false the
// first time and true after a failure. The save dialog comes only after a password that opens the
// file.
TEST(ToolActions, UnprotectChecksThePasswordBeforeAskingWhereToSave) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString locked = dir.filePath("cassa.v2.pdf");
  fixtures::write_file(locked, encrypt_pdf(fixtures::blank_pdf(), "giusta"));
  mwtest::controller<FileToolsController>(*w).dialogs().open_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return locked; };
  // A wrong password, then a cancel at the prompt that says it was wrong.
  QStringList asked;
  QList<bool> wrong_flags;
  // A script for the prompt: a call takes the first answer, and an empty list stands for cancel.
  // Here the first call gives "sbagliata" and the second, finding nothing left, cancels.
  QStringList answers = {"sbagliata"};
  mwtest::controller<FileToolsController>(*w).dialogs().password =
      [&](QWidget*, const QString& name, bool wrong) {
        asked << name;
        wrong_flags << wrong;
        return answers.isEmpty() ? std::optional<QString>()
                                 : std::optional<QString>(answers.takeFirst());
      };
  bool save_asked = false;
  mwtest::controller<FileToolsController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) {
        save_asked = true;
        return QString();
      };
  mwtest::controller<FileToolsController>(*w).action_unprotect();
  EXPECT_EQ(asked, (QStringList{"cassa.v2.pdf", "cassa.v2.pdf"}));
  EXPECT_EQ(wrong_flags, (QList<bool>{false, true}));
  EXPECT_FALSE(save_asked);

  // Wrong, then right: only then the save dialog, and the file is unlocked.
  asked.clear();
  // The password handler holds these lists by reference, so emptying them and refilling `answers`
  // is enough to use it for a second run.
  wrong_flags.clear();
  answers = {"sbagliata", "giusta"};
  QString proposal;
  // Also replaces the handler that set `save_asked`, so this run gets a real path.
  const QString out = save_to(dir, *w, "aperto.pdf", nullptr, &proposal);
  mwtest::controller<FileToolsController>(*w).action_unprotect();
  EXPECT_EQ(wrong_flags, (QList<bool>{false, true}));
  // Only the last extension is cut off: "cassa.v2.pdf" gives "cassa.v2_sbloccato.pdf", not
  // "cassa_sbloccato.pdf".
  EXPECT_EQ(proposal, dir.filePath("cassa.v2_sbloccato.pdf"));
  EXPECT_EQ(w->statusBar()->currentMessage(), "PDF sbloccato salvato: " + out);
  EXPECT_FALSE(open_qpdf(fixtures::read_file(out), {})->isEncrypted());
}

TEST(ToolDialogs, PasswordPromptSaysWhenThePasswordWasWrong) {
  AskPasswordDialog dlg("a.pdf");
  // A child widget counts as visible only while its window is shown. Without this the first check
  // would pass for nothing and the one after set_wrong would fail.
  dlg.show();
  EXPECT_FALSE(dlg.wrong_label()->isVisible());
  dlg.set_wrong(true);
  EXPECT_TRUE(dlg.wrong_label()->isVisible());
  EXPECT_EQ(dlg.wrong_label()->text(), "Password errata");
}

// Both refused entries and the accepted one go through a single dialog, so a refusal must leave it
// open and usable for the next attempt.
TEST(ToolDialogs, ProtectDialogChecksTheEntries) {
  ProtectDialog dlg;
  auto* password = dlg.findChild<QLineEdit*>("password");
  auto* confirmation = dlg.findChild<QLineEdit*>("confirmation");
  auto* error = dlg.findChild<QLabel*>("error");
  // The fields are found by object name and come back null if a name changes; the test must stop
  // here rather than use them.
  ASSERT_TRUE(password && confirmation && error);
  EXPECT_TRUE(dlg.allow_print());
  EXPECT_TRUE(dlg.allow_copy());
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(confirmation->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(error->text().isEmpty());
  dlg.show();
  auto* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  struct Case {
    const char *a, *b, *error;
  } cases[] = {{"", "", "Inserisci una password."}, {"uno", "due", "Le password non coincidono."}};
  for (const Case& c : cases) {
    password->setText(c.a);
    confirmation->setText(c.b);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(error->text(), c.error);
    EXPECT_TRUE(dlg.isVisible());
    // 0 is also the value of QDialog::Rejected, so it tells only that the dialog was not accepted;
    // the visibility check above tells that it was not closed.
    EXPECT_EQ(dlg.result(), 0);
  }
  password->setText("uguale");
  confirmation->setText("uguale");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.password(), "uguale");
  // Nothing was restricted, so there is no owner password to hand on.
  EXPECT_TRUE(dlg.owner_password().isEmpty());
}

TEST(ToolDialogs, ProtectDialogAsksForAnOwnerPasswordWithRestrictions) {
  ProtectDialog dlg;
  auto* password = dlg.findChild<QLineEdit*>("password");
  auto* confirmation = dlg.findChild<QLineEdit*>("confirmation");
  auto* owner = dlg.findChild<QLineEdit*>("owner_password");
  auto* owner_confirmation = dlg.findChild<QLineEdit*>("owner_confirmation");
  auto* allow_print = dlg.findChild<QCheckBox*>("allow_print");
  auto* allow_copy = dlg.findChild<QCheckBox*>("allow_copy");
  auto* error = dlg.findChild<QLabel*>("error");
  ASSERT_TRUE(password && confirmation && owner && owner_confirmation && allow_print &&
              allow_copy && error);
  EXPECT_EQ(owner->echoMode(), QLineEdit::Password);
  EXPECT_EQ(owner_confirmation->echoMode(), QLineEdit::Password);
  dlg.show();
  // Everything allowed: no owner password to give.
  EXPECT_FALSE(owner->isEnabled());
  // Space toggles the check box wherever its clickable area lies.
  QTest::keyClick(allow_print, Qt::Key_Space);
  EXPECT_FALSE(dlg.allow_print());
  EXPECT_TRUE(owner->isEnabled());
  EXPECT_TRUE(owner_confirmation->isEnabled());
  auto* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  password->setText("apri");
  confirmation->setText("apri");
  // The opening password stays "apri" throughout. The rows are an empty owner password, two that
  // differ, and two that agree but equal the opening one, so the last gets past the first two
  // checks and fails on the third.
  struct Case {
    const char *owner, *again, *error;
  } cases[] = {{"", "", "Le restrizioni richiedono una password del proprietario."},
               {"capo", "capa", "Le password del proprietario non coincidono."},
               {"apri", "apri",
                "La password del proprietario deve essere diversa da quella che apre il file."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    owner->setText(c.owner);
    owner_confirmation->setText(c.again);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(error->text(), c.error);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
  }
  // Turning the restriction off again leaves the owner rows out of it.
  QTest::keyClick(allow_print, Qt::Key_Space);
  EXPECT_FALSE(owner->isEnabled());
  // Refusing copying alone must bring the owner password back in, just as refusing printing did.
  // "capo" twice then meets all three conditions: not empty, equal entries, different from "apri".
  QTest::keyClick(allow_copy, Qt::Key_Space);
  owner->setText("capo");
  owner_confirmation->setText("capo");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.password(), "apri");
  EXPECT_EQ(dlg.owner_password(), "capo");
  EXPECT_TRUE(dlg.allow_print());
  EXPECT_FALSE(dlg.allow_copy());
}

TEST(ToolDialogs, CompressDialogOffersThePresetsWithBalancedChosen) {
  CompressDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), "Comprimi PDF");
  ASSERT_EQ(dlg.list()->count(), 3);
  EXPECT_EQ(dlg.list()->item(0)->text(), "Alta qualità");
  // Read as a Qt property by name, before any row is touched, so this is the preset the dialog
  // starts with.
  EXPECT_EQ(dlg.property("preset").toString(), "Equilibrata");
  dlg.list()->setCurrentRow(2);
  EXPECT_EQ(dlg.preset(), "Massima compressione");
  // In another language the names are translated and the preset stays the Italian name.
  set_language("de");
  CompressDialog de;
  EXPECT_EQ(de.list()->item(0)->text(), "Hohe Qualität");
  de.list()->setCurrentRow(0);
  EXPECT_EQ(de.preset(), "Alta qualità");
  // The language outlasts the dialogs, and other tests compare Italian texts, so it has to be put
  // back.
  set_language("it");
}

// The presets not chosen read in the text ink of enabled controls, in both themes: dimmed, they
// looked disabled on the dark theme.
TEST(ToolDialogs, PresetsNotChosenReadAsEnabled) {
  // Theme and style sheet belong to the whole application; the one in use is kept here and
  // restored after the loop.
  const QString before = theme::current_theme();
  for (const char* name : {"scuro", "chiaro"}) {
    theme::set_theme(name);
    qApp->setStyleSheet(theme::qss());
    CompressDialog dlg;
    dlg.show();
    // Lets the pending layout and paint events run before the list is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = dlg.list()->viewport()->grab().toImage();
    const QRect item = dlg.list()->visualItemRect(dlg.list()->item(0)); // not the chosen one
    const QColor fg(theme::role_color_of(name, "fg")), dim(theme::role_color_of(name, "fg_dim"));
    const QColor back(theme::role_color_of(name, "bg_alt"));
    // The text's strongest pixel, the one farthest from the item's background.
    QColor ink = back;
    // Sum of the differences of the three channels: from black to (16, 32, 48) it is 96.
    const auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue());
    };
    // The item's rectangle is in logical pixels and the image in device pixels. At a ratio of 2,
    // an item whose top is 10 starts at image row 20.
    const qreal ratio = shot.devicePixelRatio();
    for (int y = int(item.top() * ratio); y < int(item.bottom() * ratio); ++y)
      for (int x = int(item.left() * ratio); x < int(item.right() * ratio); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (distance(c, back) > distance(ink, back))
          ink = c;
      }
    // Smoothed edges mix the text colour with the background, so the farthest pixel is the closest
    // to the real ink. It need not equal "fg", only lie nearer to it than to "fg_dim".
    EXPECT_LT(distance(ink, fg), distance(ink, dim)) << name << " " << ink.name().toStdString();
  }
  theme::set_theme(before);
  qApp->setStyleSheet(theme::qss());
}

TEST(ToolActions, FailuresShowTheirBoxAndWriteNothing) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("doc.pdf");
  fixtures::write_file(src, fixtures::blank_pdf());
  mwtest::controller<LifecycleController>(*w).open_path(src);
  // The folder "manca" is not created, so the failure comes when the file is written, after the
  // options and the path have been accepted.
  const QString nowhere = dir.filePath("manca/uscita.pdf");
  mwtest::controller<FileToolsController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return nowhere; };
  mwtest::controller<FileToolsController>(*w).dialogs().compress = [](QWidget*) {
    return std::optional<QString>("Equilibrata");
  };
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_compress();
  EXPECT_EQ(guitest::seen_box().title, "Errore");
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Compressione non riuscita:\n"));

  mwtest::controller<FileToolsController>(*w).dialogs().protect = [](QWidget*) {
    return std::optional<FileToolsDialogs::Protection>({"segreta", true, true});
  };
  // An armed answer serves one box, so the second action needs its own. The box seen before is not
  // cleared, but its text begins differently and cannot satisfy the next check.
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<FileToolsController>(*w).action_protect();
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Protezione non riuscita:\n"));
  // The error text is shown on screen and must not repeat the password just typed.
  EXPECT_FALSE(guitest::seen_box().text.contains("segreta"));
  EXPECT_FALSE(QFile::exists(nowhere));

  // Cancelling the option dialog asks nothing more.
  bool saved = false;
  mwtest::controller<FileToolsController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) {
        saved = true;
        return QString();
      };
  mwtest::controller<FileToolsController>(*w).dialogs().protect = [](QWidget*) {
    return std::optional<FileToolsDialogs::Protection>();
  };
  mwtest::controller<FileToolsController>(*w).action_protect();
  EXPECT_FALSE(saved);
}
