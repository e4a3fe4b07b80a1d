// Marks not yet applied hide nothing, so the work does not leave the window with them
// unnoticed: an export, pages as images or a print first asks whether to apply the redaction,
// go on without it, or stop. Checked on the exported file with pdftotext.
#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/features/printing/printing_controller.h"
#include "app/features/redaction/redaction_controller.h"
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/document/document.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

struct Window {
  std::unique_ptr<MainWindow> w = mwtest::make_window();
  QTemporaryDir dir;
  int asked = 0;
  UnappliedMarks answer = UnappliedMarks::Cancel;
  int marks_asked = 0;
  Window() {
    const QString path = dir.filePath("lettera.pdf");
    fixtures::write_file(
        path, fixtures::make_pdf(
                  {{612, 792, "BT /F1 12 Tf 72 700 Td (Il signor Mario Rossi scrive) Tj ET", {}}}));
    peek(*w).document().open_pdf(path);
    peek(*w).update_title();
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->show_view(1);
    redaction().dialogs().before_output = [this](QWidget*, int marks) {
      ++asked;
      marks_asked = marks;
      return answer;
    };
    redaction().dialogs().confirm_apply = [](QWidget*, const QList<redaction::Mark>&) {
      return std::optional<redaction::Options>(redaction::Options{});
    };
    lifecycle().dialogs().save_file = [this](QWidget*, const QString&, const QString&,
                                             const QString&) { return dir.filePath("out.pdf"); };
  }
  RedactionController& redaction() { return mwtest::controller<RedactionController>(*w); }
  LifecycleController& lifecycle() { return mwtest::controller<LifecycleController>(*w); }
  void mark_rossi() {
    redaction().dialogs().search = [](QWidget*) {
      return std::optional<QList<redaction::SearchRule>>({{redaction::SearchRule::Term, "Rossi"}});
    };
    redaction().action_search();
    ASSERT_EQ(redaction().marks().size(), 1);
  }
  // Exports to out.pdf; `written`: the export is expected to go through (its "open it now?"
  // is declined). The file's text, "" when nothing was written.
  QString export_text(bool written) {
    QFile::remove(dir.filePath("out.pdf"));
    if (written)
      guitest::answer_next_modal(
          [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::No)->click(); });
    lifecycle().action_export();
    if (!QFile::exists(dir.filePath("out.pdf")))
      return {};
    QProcess p;
    p.start("pdftotext", {dir.filePath("out.pdf"), "-"});
    EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

} // namespace

TEST(RedactionOutput, AnExportAsksAboutUnappliedMarksAndDoesWhatIsAnswered) {
  REQUIRE_PROGRAM("pdftotext");
  Window t;
  // No mark: no question.
  EXPECT_TRUE(t.export_text(true).contains("Rossi"));
  EXPECT_EQ(t.asked, 0);

  t.mark_rossi();
  t.answer = UnappliedMarks::Cancel;
  EXPECT_EQ(t.export_text(false), QString());
  EXPECT_EQ(t.asked, 1);
  EXPECT_EQ(t.marks_asked, 1);

  // Without the redaction: the word is still in the file, the marks still unapplied.
  t.answer = UnappliedMarks::OutputWithout;
  EXPECT_TRUE(t.export_text(true).contains("Rossi"));
  EXPECT_EQ(t.asked, 2);
  EXPECT_EQ(t.redaction().unapplied_marks().size(), 1);

  // Applied first: one page step, and the file lacks the word but keeps the others.
  t.answer = UnappliedMarks::Apply;
  const int steps = peek(*t.w).page_stack()->count();
  const QString text = t.export_text(true);
  EXPECT_EQ(t.asked, 3);
  EXPECT_EQ(peek(*t.w).page_stack()->count(), steps + 1);
  EXPECT_FALSE(text.contains("Rossi")) << text.toStdString();
  EXPECT_TRUE(text.contains("Mario")) << text.toStdString();
  // The words after the mark too: it is taken for its corners, not as wider than drawn.
  EXPECT_TRUE(text.contains("scrive")) << text.toStdString();

  // Applied marks ask nothing more; undoing the redaction makes them unapplied again.
  EXPECT_TRUE(t.redaction().unapplied_marks().isEmpty());
  t.answer = UnappliedMarks::Cancel;
  EXPECT_FALSE(t.export_text(true).contains("Rossi"));
  EXPECT_EQ(t.asked, 3);
  peek(*t.w).page_stack()->undo();
  EXPECT_EQ(t.redaction().unapplied_marks().size(), 1);
  EXPECT_EQ(t.export_text(false), QString());
  EXPECT_EQ(t.asked, 4);
}

TEST(RedactionOutput, ApplyingFirstCanBeCancelledAndThenNothingLeaves) {
  Window t;
  t.mark_rossi();
  t.answer = UnappliedMarks::Apply;
  t.redaction().dialogs().confirm_apply = [](QWidget*, const QList<redaction::Mark>&) {
    return std::optional<redaction::Options>();
  };
  const int steps = peek(*t.w).page_stack()->count();
  EXPECT_EQ(t.export_text(false), QString());
  EXPECT_EQ(peek(*t.w).page_stack()->count(), steps);
  EXPECT_EQ(t.redaction().unapplied_marks().size(), 1);
}

TEST(RedactionOutput, PrintingAndPagesAsImagesAskToo) {
  Window t;
  t.mark_rossi();
  t.answer = UnappliedMarks::Cancel;
  bool print_asked = false;
  mwtest::controller<PrintingController>(*t.w).dialogs().print = [&](QWidget*, QPrinter&, int,
                                                                     bool) {
    print_asked = true;
    return std::optional<PrintScaling>();
  };
  mwtest::controller<PrintingController>(*t.w).action_print();
  EXPECT_EQ(t.asked, 1);
  EXPECT_FALSE(print_asked);

  bool images_asked = false;
  t.lifecycle().dialogs().image_options = [&](QWidget*) {
    images_asked = true;
    return std::optional<std::pair<QString, int>>();
  };
  t.lifecycle().action_export_images();
  EXPECT_EQ(t.asked, 2);
  EXPECT_FALSE(images_asked);

  t.answer = UnappliedMarks::OutputWithout;
  mwtest::controller<PrintingController>(*t.w).action_print();
  EXPECT_TRUE(print_asked);
}

TEST(RedactionOutput, TheRealQuestionSaysUnappliedMarksHideNothing) {
  RedactionDialogs dialogs;
  for (const auto& [button, expected] : std::vector<std::pair<QString, UnappliedMarks>>{
           {"redactionApplyFirst", UnappliedMarks::Apply},
           {"redactionOutputWithout", UnappliedMarks::OutputWithout},
           {"", UnappliedMarks::Cancel}}) {
    QString text;
    guitest::answer_next_modal([&, button = button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      if (button.isEmpty())
        box->button(QMessageBox::Cancel)->click();
      else
        box->findChild<QPushButton*>(button)->click();
    });
    EXPECT_EQ(dialogs.before_output(nullptr, 3), expected) << button.toStdString();
    EXPECT_TRUE(text.contains("3 zone segnate non sono ancora oscurate")) << text.toStdString();
    EXPECT_TRUE(text.contains("non nasconde nulla")) << text.toStdString();
  }
}
