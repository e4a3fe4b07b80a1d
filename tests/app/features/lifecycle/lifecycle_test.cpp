// The document lifecycle driven through the real window: opening with passwords and repairs,
// titles, recent files, closing, whole-document operations, splitting.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/platform/log.h"
#include "core/tools/pdf_tools.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/dialogs/lifecycle_dialogs.h"
#include "ui/organizer/organizer.h"

#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A copy of `plain` protected with the user password `user` (AES-256, by the qpdf program).
QString encrypted_copy(const QTemporaryDir& dir, const QString& user) {
  const QString in = dir.filePath("plain.pdf");
  const QString out = dir.filePath("segreto.pdf");
  fixtures::write_file(in, fixtures::blank_pdf(612, 792, 2));
  QProcess p;
  // The first password is the user's and the second the owner's; "--" ends the encryption options,
  // before the input and output paths.
  p.start("qpdf", {"--encrypt", user, "proprietario", "256", "--", in, out});
  p.waitForFinished(30000);
  // An empty path tells the caller that qpdf failed; the tests stop on it before they open a
  // window.
  return p.exitCode() == 0 ? out : QString();
}

// Reads the stored list through a new QSettings object rather than the menu; an empty list gives
// an empty string.
QString settings_recent_first() {
  return QSettings("Morvena", "Morvena").value("recent").toStringList().value(0);
}

} // namespace

// open_path calls the password function again after each refused answer and ends when the document
// opens or the function returns no value. One window goes through both endings, so the second run
// also shows that a cancelled opening does not block a later one.
TEST(Lifecycle, PasswordPromptComesBackUntilRightOrCancel) {
  QTemporaryDir dir;
  REQUIRE_PROGRAM("qpdf");
  const QString path = encrypted_copy(dir, "giusta");
  ASSERT_FALSE(path.isEmpty());
  auto w = mwtest::make_window();

  // Cancel at the second prompt: nothing changes, no message.
  QStringList asked;
  int calls = 0;
  mwtest::controller<LifecycleController>(*w).dialogs().password =
      [&](QWidget*, const QString& name, bool) -> std::optional<QString> {
    asked << name;
    // Call 1 gives a wrong password and call 2 gives nullopt, which stands for Cancel, so the file
    // name is recorded twice.
    return ++calls == 1 ? std::optional<QString>("sbagliata") : std::nullopt;
  };
  mwtest::controller<LifecycleController>(*w).open_path(path);
  EXPECT_EQ(asked, (QStringList{"segreto.pdf", "segreto.pdf"}));
  EXPECT_FALSE(peek(*w).document().is_open());
  EXPECT_EQ(w->windowTitle(), "Morvena");

  // Two wrong answers, then the right one.
  calls = 0;
  asked.clear();
  QList<bool> told_wrong; // the prompt says "Password errata" after a wrong one
  mwtest::controller<LifecycleController>(*w).dialogs().password =
      [&](QWidget*, const QString& name, bool wrong) -> std::optional<QString> {
    asked << name;
    told_wrong << wrong;
    // With the counter back at 0, calls 1 and 2 are wrong and call 3 is right. The flag describes
    // the previous answer, hence false, true, true.
    return QString(++calls < 3 ? "sbagliata" : "giusta");
  };
  mwtest::controller<LifecycleController>(*w).open_path(path);
  EXPECT_EQ(told_wrong, (QList<bool>{false, true, true}));
  EXPECT_EQ(asked.size(), 3);
  ASSERT_TRUE(peek(*w).document().is_open());
  EXPECT_EQ(peek(*w).document().page_count(), 2);
  EXPECT_EQ(w->windowTitle(), "segreto.pdf — Morvena");
  EXPECT_EQ(settings_recent_first(), path);
}

// Leaves the password function as it is, so the real AskPasswordDialog appears and is filled in
// through its field.
TEST(Lifecycle, RealPasswordDialogIsAnswered) {
  QTemporaryDir dir;
  REQUIRE_PROGRAM("qpdf");
  const QString path = encrypted_copy(dir, "giusta");
  ASSERT_FALSE(path.isEmpty());
  auto w = mwtest::make_window();
  QString title;
  guitest::answer_next_modal([&](QWidget* m) {
    auto* dlg = qobject_cast<AskPasswordDialog*>(m);
    // A failed ASSERT inside a lambda returns from the lambda only; the test body goes on after
    // open_path.
    ASSERT_NE(dlg, nullptr);
    title = dlg->windowTitle();
    dlg->field()->setText("giusta");
    dlg->accept();
  });
  mwtest::controller<LifecycleController>(*w).open_path(path);
  EXPECT_EQ(title, "PDF protetto");
  EXPECT_TRUE(peek(*w).document().is_open());
}

TEST(Lifecycle, RepairedFileOpensWithTheDamageWarning) {
  QTemporaryDir dir;
  QByteArray pdf = fixtures::blank_pdf(612, 792, 3);
  // A wrong cross-reference offset: qpdf rebuilds the table and warns.
  const qsizetype at = pdf.lastIndexOf("startxref");
  ASSERT_GT(at, 0);
  // Only the tail is replaced: the page objects and the table stay in the file, so all three pages
  // can be recovered.
  pdf.truncate(at);
  pdf += "startxref\n999999\n%%EOF\n";
  const QString path = dir.filePath("rotto.pdf");
  fixtures::write_file(path, pdf);

  auto w = mwtest::make_window();
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<LifecycleController>(*w).open_path(path);
  ASSERT_TRUE(peek(*w).document().is_open());
  EXPECT_EQ(peek(*w).document().page_count(), 3);
  EXPECT_EQ(guitest::seen_box().title, "Documento danneggiato");
  const QString text = guitest::seen_box().text;
  EXPECT_TRUE(text.startsWith("«rotto.pdf» era danneggiato ed è stato recuperato"))
      << text.toStdString();
  // section with index 1 takes the text after the heading; the box may show at most five lines of
  // technical detail.
  const QStringList details = text.section("Dettaglio tecnico:\n", 1).split('\n');
  EXPECT_GE(details.size(), 1);
  EXPECT_LE(details.size(), 5);
}

// A failed opening must leave the open document as it was: same pages, same title and the same
// generation number, which would differ if the model had been loaded again.
TEST(Lifecycle, OpeningFailureKeepsTheCurrentDocument) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString good = dir.filePath("buono.pdf");
  fixtures::write_file(good, fixtures::blank_pdf(612, 792, 4));
  mwtest::controller<LifecycleController>(*w).open_path(good);
  ASSERT_EQ(peek(*w).document().page_count(), 4);
  const int generation = peek(*w).document().generation();

  const QString bad = dir.filePath("finto.pdf");
  fixtures::write_file(bad, "questo non è un PDF");
  // Emptied first, so the title and text checked below can come only from this failure.
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<LifecycleController>(*w).open_path(bad);
  EXPECT_EQ(guitest::seen_box().title, "Errore di apertura");
  EXPECT_TRUE(guitest::seen_box().text.startsWith(
      "Impossibile aprire il file:\nIl file non è un PDF oppure è danneggiato in modo "
      "irreparabile.\n\nDettaglio tecnico:\n"))
      << guitest::seen_box().text.toStdString();
  // qpdf's own description stays, without the internal name of the source.
  EXPECT_FALSE(guitest::seen_box().text.contains("documento"));
  EXPECT_EQ(peek(*w).document().page_count(), 4);
  EXPECT_EQ(peek(*w).document().generation(), generation);
  EXPECT_EQ(w->windowTitle(), "buono.pdf — Morvena");

  // In another interface language the sentence is that language's.
  w->switch_language("pl");
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<LifecycleController>(*w).open_path(bad);
  EXPECT_TRUE(guitest::seen_box().text.contains("Plik nie jest plikiem PDF"))
      << guitest::seen_box().text.toStdString();
  // Back to Italian, the language of the texts compared in the other tests.
  w->switch_language("it");
}

TEST(Lifecycle, PageFileOperationsNameTheirOwnFailure) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString pdf = dir.filePath("tre.pdf");
  fixtures::write_file(pdf, fixtures::blank_pdf(612, 792, 3));
  mwtest::controller<LifecycleController>(*w).open_path(pdf);
  // A folder that does not exist cannot take the output.
  const QString bad = dir.filePath("manca/out.pdf");
  mwtest::controller<PagesController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) { return bad; };
  // 2 is a valid split point for three pages, so the split gets past its question and fails only
  // when it writes.
  mwtest::controller<PagesController>(*w).dialogs().integer =
      [](QWidget*, const QString&, const QString&, int, int, int) { return std::optional<int>(2); };
  // Extraction needs a selected page to reach its writing step; both operations then meet the same
  // impossible path and must word the failure differently.
  peek(*w).organizer()->select_only(0);
  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<PagesController>(*w).action_extract();
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Estrazione non riuscita:\n"))
      << guitest::seen_box().text.toStdString();
  guitest::answer_next_modal(guitest::close_message_box);
  mwtest::controller<PagesController>(*w).action_split();
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Divisione non riuscita:\n"))
      << guitest::seen_box().text.toStdString();
  EXPECT_FALSE(QFile::exists(bad));
}

// Follows one document from PDF to project: the title gains the dot when dirty, then loses it and
// takes the project's name once saved.
TEST(Lifecycle, TitleFollowsDirtyFlagAndProject) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  EXPECT_EQ(w->windowTitle(), "Morvena");
  const QString pdf = dir.filePath("fattura.pdf");
  fixtures::write_file(pdf, fixtures::blank_pdf());
  mwtest::controller<LifecycleController>(*w).open_path(pdf);
  // Kept for the last check: reopening the project must raise the number, not start it again.
  const int before = peek(*w).document().generation();
  EXPECT_GT(before, 0); // the window's model keeps counting
  peek(*w).mark_dirty();
  EXPECT_EQ(w->windowTitle(), "fattura.pdf • — Morvena");

  QString proposal;
  // The work has no project file yet, so action_save has to ask for one; it proposes the PDF's
  // base name with the project extension, beside the PDF.
  mwtest::controller<LifecycleController>(*w).dialogs().save_file =
      [&](QWidget*, const QString& title, const QString& prop, const QString&) {
        proposal = prop;
        return dir.filePath("fattura.morvena");
      };
  EXPECT_TRUE(mwtest::controller<LifecycleController>(*w).action_save());
  EXPECT_EQ(proposal, dir.filePath("fattura.morvena"));
  EXPECT_EQ(w->windowTitle(), "fattura.morvena — Morvena");
  EXPECT_TRUE(QFile::exists(dir.filePath("fattura.morvena")));
  EXPECT_EQ(settings_recent_first(), dir.filePath("fattura.morvena"));

  // Reopening the project brings the same pages back.
  const QStringList ids = [&] {
    // Copied as strings before open_path replaces the pages, so the ids can still be compared
    // afterwards.
    QStringList out;
    for (const PageModel& p : peek(*w).document().pages())
      out << p.id;
    return out;
  }();
  mwtest::controller<LifecycleController>(*w).open_path(dir.filePath("fattura.morvena"));
  ASSERT_EQ(peek(*w).document().pages().size(), ids.size());
  EXPECT_EQ(peek(*w).document().pages().first().id, ids.first());
  EXPECT_GT(peek(*w).document().generation(), before);
}

// The recent list holds ten paths, newest first, without repeats. The stored list and the menu are
// checked separately because a missing file counts in the first but not in the second.
TEST(Lifecycle, TwelveFilesLeaveTenRecentNewestFirst) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  QStringList paths;
  for (int i = 1; i <= 12; ++i) {
    paths << dir.filePath(QString("f%1.pdf").arg(i));
    fixtures::write_file(paths.last(), fixtures::blank_pdf());
    mwtest::controller<LifecycleController>(*w).open_path(paths.last());
  }
  QStringList stored = QSettings("Morvena", "Morvena").value("recent").toStringList();
  ASSERT_EQ(stored.size(), 10);
  // paths counts from 0, so paths[11] is f12.pdf, the last opened. f1 and f2 have dropped out,
  // which leaves f3.pdf, paths[2], at the end.
  EXPECT_EQ(stored.first(), paths[11]);
  EXPECT_EQ(stored.last(), paths[2]);
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().recent->actions().size(), 10);

  // f6.pdf is already in the list: opening it again moves it to the front, so the size stays 10
  // and it occurs once.
  mwtest::controller<LifecycleController>(*w).open_path(paths[5]);
  stored = QSettings("Morvena", "Morvena").value("recent").toStringList();
  EXPECT_EQ(stored.size(), 10);
  EXPECT_EQ(stored.first(), paths[5]);
  EXPECT_EQ(stored.count(paths[5]), 1);

  // A file deleted from disk leaves the menu but stays stored.
  QFile::remove(paths[11]);
  // Opening another file brings the menu up to date after the deletion. f11.pdf is already stored,
  // so nothing is pushed out: ten stored paths less the missing one give nine entries.
  mwtest::controller<LifecycleController>(*w).open_path(paths[10]);
  stored = QSettings("Morvena", "Morvena").value("recent").toStringList();
  EXPECT_TRUE(stored.contains(paths[11]));
  EXPECT_EQ(mwtest::controller<LifecycleController>(*w).actions().recent->actions().size(), 9);
  for (QAction* a : mwtest::controller<LifecycleController>(*w).actions().recent->actions())
    EXPECT_NE(a->toolTip(), paths[11]);
}

TEST(Lifecycle, ClosingWithUnsavedWorkAndCancelKeepsTheWindow) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString pdf = dir.filePath("lavoro.pdf");
  fixtures::write_file(pdf, fixtures::blank_pdf());
  mwtest::controller<LifecycleController>(*w).open_path(pdf);
  // Shown first, because the check after Cancel is that the window is still visible.
  w->show();
  peek(*w).mark_dirty();
  // The key is written when a close goes through, so removing it here lets its presence tell a
  // refused close from an accepted one.
  QSettings("Morvena", "Morvena").remove("geometry");

  guitest::answer_next_modal([](QWidget* m) {
    auto* box = qobject_cast<QMessageBox*>(m);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Modifiche non salvate");
    box->button(QMessageBox::Cancel)->click();
  });
  // close returns false when the window refuses the close event, as it must after Cancel.
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(QSettings("Morvena", "Morvena").contains("geometry"));

  // Each answer serves one dialog, so the second close needs its own. Discard lets the window
  // close with the work still unsaved.
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::Discard)->click(); });
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(QSettings("Morvena", "Morvena").contains("geometry"));
}

TEST(Lifecycle, WholeDocumentOperationUndoesAndAFailureChangesNothing) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString pdf = dir.filePath("doc.pdf");
  fixtures::write_file(pdf, fixtures::blank_pdf(612, 792, 3));
  mwtest::controller<LifecycleController>(*w).open_path(pdf);
  // The item and the page id are markers: both must still be on the second page after the
  // operation and again after its undo.
  peek(*w).document().set_page_items(
      1, peek(*w).document().page(1).items +
             QVariantList{QVariantMap{{"type", "check"}, {"rect", QVariantList{1, 2, 15, 16}}}});
  const QString id = peek(*w).document().page(1).id;

  guitest::seen_box() = {};
  guitest::answer_next_modal(guitest::close_message_box);
  // The operation receives the PDF bytes and returns new ones. An exception has to be caught by
  // apply_doc_op, which shows it, returns false and adds no undo step.
  EXPECT_FALSE(peek(*w).apply_doc_op(
      [](const QByteArray&) -> QByteArray { throw std::runtime_error("strumento guasto"); },
      "Filigrana"));
  EXPECT_EQ(guitest::seen_box().title, "Errore");
  // The box joins the operation's name, " non riuscita:" and the exception's own text.
  EXPECT_EQ(guitest::seen_box().text, "Filigrana non riuscita:\nstrumento guasto");
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);

  // Three pages again, so each new page has an old one to take its id and items from; the
  // 300-point size tells the two versions apart.
  const QByteArray other = fixtures::blank_pdf(300, 300, 3);
  EXPECT_TRUE(peek(*w).apply_doc_op([&](const QByteArray&) { return other; }, "Prova"));
  EXPECT_EQ(peek(*w).page_stack()->count(), 1);
  EXPECT_EQ(peek(*w).page_stack()->undoText(), "Prova");
  EXPECT_EQ(peek(*w).document().page(1).id, id);
  EXPECT_EQ(peek(*w).document().page(1).items.size(), 1);
  peek(*w).page_stack()->undo();
  EXPECT_EQ(peek(*w).document().page(1).id, id);
  EXPECT_EQ(peek(*w).document().page(1).items.size(), 1);
  // Width 612 shows that undo brought back the original PDF bytes, not just the page list.
  EXPECT_DOUBLE_EQ(peek(*w).document().page(0).width, 612);
}

// Only the first part's name is asked for; the second is derived from it. parte1.pdf leads to
// parte2.pdf, and fine.pdf to fine_2.pdf.
TEST(Lifecycle, SplitWritesBothPartsAndAsksBeforeReplacingTheSecond) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString pdf = dir.filePath("dieci.pdf");
  fixtures::write_file(pdf, fixtures::blank_pdf(612, 792, 10));
  mwtest::controller<LifecycleController>(*w).open_path(pdf);
  QString label;
  mwtest::controller<PagesController>(*w).dialogs().integer =
      [&](QWidget*, const QString&, const QString& l, int, int, int max) {
        label = l;
        EXPECT_EQ(max, 10);
        // Splitting before page 4 of 10 puts pages 1–3 in the first part and 4–10 in the second,
        // hence 3 and 7 pages below.
        return std::optional<int>(4);
      };
  mwtest::controller<PagesController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString& prop, const QString&) {
        EXPECT_EQ(prop, dir.filePath("parte1.pdf")); // beside the document
        return dir.filePath("parte1.pdf");
      };
  mwtest::controller<PagesController>(*w).action_split();
  EXPECT_EQ(label, "Dividi prima della pagina (2–10):");
  // The parts are opened in separate documents, so their page counts come from the files on disk
  // and not from the window.
  PdfDocument a, b;
  a.open_pdf(dir.filePath("parte1.pdf"));
  b.open_pdf(dir.filePath("parte2.pdf"));
  EXPECT_EQ(a.page_count(), 3);
  EXPECT_EQ(b.page_count(), 7);

  // fine.pdf → fine_2.pdf, which exists: "No" writes nothing.
  fixtures::write_file(dir.filePath("fine_2.pdf"), "vecchio");
  mwtest::controller<PagesController>(*w).dialogs().save_file =
      [&](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath("fine.pdf");
      };
  // The save dialog covers only the first name, so the program itself must ask about replacing the
  // second. The integer function set above still answers 4.
  guitest::answer_next_modal(
      [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
  mwtest::controller<PagesController>(*w).action_split();
  // The question comes before any writing: after No the first part must not exist either, and the
  // old second file keeps its content.
  EXPECT_FALSE(QFile::exists(dir.filePath("fine.pdf")));
  EXPECT_EQ(fixtures::read_file(dir.filePath("fine_2.pdf")), "vecchio");
}

// Saving the work on a protected PDF as a project keeps it protected: opening the project
// asks for the document's password, and the work stays protected for its outputs.
TEST(Lifecycle, TheProjectOfAProtectedPdfAsksForItsPassword) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString pdf = dir.filePath("riservato.pdf");
  fixtures::write_file(pdf, encrypt_pdf(fixtures::blank_pdf(612, 792, 2), "Chiave9", "Padrone9"));
  // The controller belongs to the window, so this reference holds only while w lives.
  auto& lifecycle = mwtest::controller<LifecycleController>(*w);
  int asked = 0;
  // A refused password ends the prompting with no value instead of giving the same answer again
  // and again, so a wrong key shows up as a failed check and not as an endless loop.
  lifecycle.dialogs().password = [&](QWidget*, const QString&, bool wrong) {
    ++asked;
    return wrong ? std::optional<QString>() : std::optional<QString>("Chiave9");
  };
  lifecycle.open_path(pdf);
  // One prompt means that the first answer was accepted.
  ASSERT_EQ(asked, 1);
  const QString project = dir.filePath("riservato.morvena");
  lifecycle.dialogs().save_file = [&](QWidget*, const QString&, const QString&, const QString&) {
    return project;
  };
  ASSERT_TRUE(lifecycle.action_save_as());

  // A second window starts without the password typed in the first, so opening the project there
  // has to ask again.
  auto again = mwtest::make_window();
  auto& reopened = mwtest::controller<LifecycleController>(*again);
  asked = 0;
  // The copied function still refers to the same counter, which is why asked was set back to 0
  // before the project is opened.
  reopened.dialogs().password = lifecycle.dialogs().password;
  reopened.open_path(project);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(again->document().page_count(), 2);
  // The reopened work must still count as coming from an encrypted source, not merely have asked
  // for the password.
  EXPECT_TRUE(again->document().source_encrypted());
  EXPECT_EQ(again->project_path(), project);
}
