// "Riconosci testo (OCR)…" through the real window with the real Tesseract: the language
// question, the progress dialog and its cancel button, the undo step, the messages.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/text/text_extract.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "support/scan_fixtures.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// Runs the OCR command on small generated PDFs and judges it by what it leaves behind: the status
// message, the steps on the page undo stack and the words a text search finds. Each test writes
// its PDF to a temporary folder and loads it straight into the window's document, then refreshes
// the title. The language question is replaced by a stub, except in the test that drives the real
// dialog. Answers to modal dialogs must be queued before the action starts, because the action
// does not return until they are closed.
void open_bytes(MainWindow& w, const QTemporaryDir& dir, const QByteArray& pdf) {
  const QString path = dir.filePath("doc.pdf");
  fixtures::write_file(path, pdf);
  peek(w).document().open_pdf(path);
  peek(w).update_title();
}

// Puts a fixed answer in place of the language question, so no dialog opens and only the English
// data is needed. Call it before starting the action.
void answer_english(MainWindow& w) {
  mwtest::controller<OcrController>(w).dialogs().ocr_languages = [](QWidget*) {
    return std::optional<QString>("eng");
  };
}

} // namespace

TEST(OcrAction, ScannedPagesBecomeSearchableInOneUndoStep) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_bytes(*w, dir, fixtures::scanned_pdf({{{"searchable scanned words"}, 18}}));
  EXPECT_TRUE(mwtest::controller<OcrController>(*w).actions().ocr->isEnabled());
  answer_english(*w);
  mwtest::controller<OcrController>(*w).actions().ocr->trigger();
  EXPECT_EQ(w->statusBar()->currentMessage(),
            "OCR completato su 1 pagina: il testo ora è selezionabile e cercabile (annullabile "
            "con Ctrl+Z)");
  ASSERT_EQ(peek(*w).page_stack()->count(), 1);
  EXPECT_EQ(peek(*w).page_stack()->undoText(), "Riconoscimento testo (OCR)");
  EXPECT_EQ(text_extract::search(w->document(), "scanned").size(), 1);
  // The word disappearing with the undo proves that the hit above came from the OCR step and not
  // from the fixture's own page.
  peek(*w).page_stack()->undo();
  EXPECT_TRUE(text_extract::search(w->document(), "scanned").isEmpty());
}

TEST(OcrAction, PagesThatHaveTextAddNoStep) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_bytes(*w, dir, fixtures::text_pages_pdf({{{"this page already carries its own text"}}}));
  answer_english(*w);
  mwtest::controller<OcrController>(*w).action_ocr();
  EXPECT_EQ(w->statusBar()->currentMessage(),
            "OCR: nessuna pagina da riconoscere (contengono già testo)");
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);
}

TEST(OcrAction, TheLanguageQuestionOffersTheThreeChoicesAndCancelStops) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_bytes(*w, dir, fixtures::scanned_pdf({{{"words"}}}));
  QString title;
  QStringList items;
  // The title and choices are copied out inside the callback, while the dialog is open, and
  // compared once the action has returned.
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    items = dialog->comboBoxItems();
    EXPECT_FALSE(dialog->isComboBoxEditable());
    EXPECT_EQ(dialog->textValue(), "ita+eng");
    dialog->reject();
  });
  mwtest::controller<OcrController>(*w).action_ocr();
  EXPECT_EQ(title, "Riconosci testo (OCR)");
  EXPECT_EQ(items, QStringList({"ita+eng", "ita", "eng"}));
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);
}

TEST(OcrAction, CancelInTheProgressDialogKeepsOnlyWhatWasDone) {
  REQUIRE_INSTALLED(fixtures::missing_tesseract_language("eng"));
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  // The cancel is read as a page settles, and the pages already on their way may still
  // finish: more pages than the pool has workers leave some that never start, on any machine.
  const int page_count = QThread::idealThreadCount() + 2;
  // With an ideal thread count of 8 this makes 10 pages.
  QList<fixtures::ScanPage> pages;
  for (int i = 0; i < page_count; ++i)
    pages.append({{"words to be cancelled"}});
  open_bytes(*w, dir, fixtures::scanned_pdf(pages));
  answer_english(*w);
  QString label;
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* progress = qobject_cast<QProgressDialog*>(modal);
    ASSERT_NE(progress, nullptr);
    label = progress->labelText();
    progress->findChild<QPushButton*>()->click();
  });
  mwtest::controller<OcrController>(*w).action_ocr();
  EXPECT_EQ(label, "Riconoscimento testo…");
  // Whatever finished before the click is one step; nothing finished is no step at all.
  const int found = text_extract::search(w->document(), "cancelled").size();
  // Each page carries the word once, so the hits count the recognised pages: 3 finished pages give
  // 3 hits but still a single undo step.
  EXPECT_EQ(peek(*w).page_stack()->count(), found > 0 ? 1 : 0);
  // Equality would mean that the cancel stopped nothing.
  EXPECT_LT(found, page_count);
}

TEST(OcrAction, WithoutTesseractAnInformationBoxSaysHowToInstallIt) {
  QTemporaryDir dir, empty;
  auto w = mwtest::make_window();
  open_bytes(*w, dir, fixtures::scanned_pdf({{{"words"}}}));
  bool asked = false;
  mwtest::controller<OcrController>(*w).dialogs().ocr_languages = [&](QWidget*) {
    asked = true;
    return std::optional<QString>();
  };
  // PATH belongs to the whole process, so it is saved here and put back right after the action,
  // before the checks. Pointing it at an empty folder hides Tesseract even on a machine that has
  // it.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", empty.path().toUtf8());
  // Clears what an earlier message box left, so the title and text checked below can only come
  // from this run.
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<OcrController>(*w).action_ocr();
  qputenv("PATH", path);
  // The missing program is reported before the language is asked for.
  EXPECT_FALSE(asked);
  EXPECT_EQ(guitest::seen_box().title, "OCR");
  EXPECT_EQ(guitest::seen_box().text,
            "Per il riconoscimento del testo serve Tesseract OCR (gratuito, licenza "
            "Apache).\n\nInstallalo con:\nsudo apt install tesseract-ocr "
            "tesseract-ocr-ita\n\npoi riprova.");
}
