// "Numeri di pagina…", "Numerazione Bates…", "Intestazione e piè di pagina…" and
// "Filigrana…" through the real window with their dialogs answered: one undo step each, undone
// to the very same bytes.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "core/text/text_extract.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/dialogs/decoration_preview.h"
#include "ui/dialogs/decoration_style.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

// Returns the text of all pages as one string, so a caller can only ask whether something appears
// somewhere in the document. The PDF goes through a file in a temporary directory, which is
// removed on return; pdftotext therefore has to be waited for before the function ends. The "-"
// argument sends the text to standard output.
QString text_of(const QByteArray& pdf) {
  QTemporaryDir dir;
  QFile f(dir.filePath("d.pdf"));
  f.open(QIODevice::WriteOnly);
  f.write(pdf);
  // Closing flushes what QFile still buffers, so the other process reads the complete PDF.
  f.close();
  QProcess p;
  p.start("pdftotext", {"-layout", f.fileName(), "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(DecorationActions, EachToolIsOneUndoStepThatRestoresTheBytes) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 3);
  // No document has -1 pages, so the check at the end also shows that the hook was really called.
  int asked_count = -1;
  // The four hooks replaced here take the place of the modal dialogs. Each returns a filled
  // optional, as a confirmed dialog does, so trigger() runs to its end without waiting for a user.
  mwtest::controller<DecorationsController>(*w).dialogs().page_numbers = [&](QWidget*, int count) {
    asked_count = count;
    return std::optional<DecorationsDialogs::Numbering>(
        {"Pagina {n} di {N}", "In basso a destra", 10, false});
  };
  // Numbering starts at 7 and the document has three pages, so they get 7, 8 and 9. With four
  // digits and the prefix the last one reads ACME0009, the text looked for below.
  mwtest::controller<DecorationsController>(*w).dialogs().bates = [](QWidget*) {
    return std::optional<QVariantMap>(QVariantMap{{"prefix", "ACME"},
                                                  {"suffix", ""},
                                                  {"start", 7},
                                                  {"digits", 4},
                                                  {"position", "In alto a sinistra"}});
  };
  // Only the centre of the first band has text. {date} is expected to come out as today's date in
  // the form dd/MM/yyyy.
  mwtest::controller<DecorationsController>(*w).dialogs().header_footer = [](QWidget*) {
    return std::optional<DecorationsDialogs::Bands>(
        {QVariantMap{{"left", ""}, {"center", "Data {date}"}, {"right", ""}}, {}});
  };
  mwtest::controller<DecorationsController>(*w).dialogs().watermark = [](QWidget*) {
    return std::optional<DecorationsDialogs::Watermark>({"COPIA", 0.3, true, false});
  };
  // One row for each tool. The title serves twice, as the undo text and as the start of the status
  // bar message; the expected text must appear in the stamped document. For numbering it is the
  // last page's text, which shows that the count reached the end.
  struct Step {
    QAction* action;
    const char* title;
    QString expected;
  } steps[] = {
      {mwtest::controller<DecorationsController>(*w).actions().page_numbers, "Numeri di pagina",
       "Pagina 3 di 3"},
      {mwtest::controller<DecorationsController>(*w).actions().bates, "Numerazione Bates",
       "ACME0009"},
      {mwtest::controller<DecorationsController>(*w).actions().header_footer,
       "Intestazione e piè di pagina", "Data " + QDate::currentDate().toString("dd/MM/yyyy")},
      {mwtest::controller<DecorationsController>(*w).actions().watermark, "Filigrana", "C"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(s.action->isEnabled()) << s.title;
    // Taken afresh for each tool, since undo is compared byte for byte and not just by the text it
    // leaves.
    const QByteArray before = peek(*w).document().tobytes();
    s.action->trigger();
    EXPECT_EQ(peek(*w).page_stack()->count(), 1) << s.title;
    EXPECT_EQ(peek(*w).page_stack()->undoText(), s.title);
    EXPECT_EQ(w->statusBar()->currentMessage(),
              QString(s.title) + ": fatto (annullabile con Ctrl+Z)");
    EXPECT_TRUE(text_of(peek(*w).document().tobytes()).contains(s.expected)) << s.title;
    peek(*w).page_stack()->undo();
    EXPECT_EQ(peek(*w).document().tobytes(), before) << s.title;
    // An undone command stays on the stack for redo and count() remains 1. Without clearing, the
    // count check would pass for a next tool that pushed nothing.
    peek(*w).page_stack()->clear();
  }
  EXPECT_EQ(asked_count, 3);
}

TEST(DecorationActions, EmptyChoicesAndNoDocumentDoNothing) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  bool asked = false;
  // The answer is a confirmed watermark whose text is only spaces, which must count as nothing to
  // stamp. The flag records whether the question was put at all.
  mwtest::controller<DecorationsController>(*w).dialogs().watermark = [&](QWidget*) {
    asked = true;
    return std::optional<DecorationsDialogs::Watermark>({"   ", 0.25, true, false});
  };
  // No document is open yet, so the method must stop with the message before it reaches the hook.
  // The direct call tests the guard in the method itself; trigger() would do nothing on a disabled
  // action.
  mwtest::controller<DecorationsController>(*w).action_watermark();
  EXPECT_FALSE(asked);
  EXPECT_EQ(w->statusBar()->currentMessage(), "Apri prima un documento");

  mwtest::open_blank(*w, dir, "doc.pdf", 2);
  // Two different ways of choosing nothing: the header hook confirms with both bands empty, while
  // the Bates hook returns an empty optional, as for a cancelled dialog.
  mwtest::controller<DecorationsController>(*w).dialogs().header_footer = [](QWidget*) {
    return std::optional<DecorationsDialogs::Bands>(DecorationsDialogs::Bands{});
  };
  mwtest::controller<DecorationsController>(*w).dialogs().bates = [](QWidget*) {
    return std::optional<QVariantMap>();
  };
  mwtest::controller<DecorationsController>(*w).action_watermark();
  mwtest::controller<DecorationsController>(*w).action_header_footer();
  mwtest::controller<DecorationsController>(*w).action_bates();
  // Shows that the watermark got as far as the question this time, so the empty stack comes from
  // the blank text and not from the guard for a missing document.
  EXPECT_TRUE(asked);
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);
}

TEST(DecorationActions, TheRealDialogIsShownAndAnswered) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 2);
  // Arranged before the action because a modal dialog holds the caller in its own event loop until
  // it closes. No hook is replaced in this test, and accepting without edits takes the values the
  // dialog opens with.
  guitest::answer_next_modal([](QWidget* m) { qobject_cast<QDialog*>(m)->accept(); });
  mwtest::controller<DecorationsController>(*w).action_watermark();
  EXPECT_EQ(peek(*w).page_stack()->count(), 1);
  EXPECT_EQ(peek(*w).page_stack()->undoText(), "Filigrana");
}

// In the window the second decoration at a corner stacks above the first: the working copy,
// written anew after each step, keeps what the page's positions hold.
TEST(DecorationActions, ASecondDecorationAtOneCornerStacksAboveTheFirst) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 1);
  auto& decorations = mwtest::controller<DecorationsController>(*w);
  decorations.dialogs().page_numbers = [](QWidget*, int) {
    return std::optional<DecorationsDialogs::Numbering>({"{n}", "In basso a destra", 10, false});
  };
  decorations.dialogs().bates = [](QWidget*) {
    return std::optional<QVariantMap>({{"prefix", "DOC"},
                                       {"suffix", ""},
                                       {"start", 7},
                                       {"digits", 4},
                                       {"position", "In basso a destra"}});
  };
  // The order matters: the page number takes the corner first, so the Bates number is the one that
  // has to move up.
  decorations.action_page_numbers();
  decorations.action_bates();
  // Searching for "1" finds just the page number, since DOC0007 has no such digit. That lets each
  // decoration be located by its own text, with exactly one hit for each.
  const QList<text_extract::Hit> number = text_extract::search(w->document(), "1");
  const QList<text_extract::Hit> bates = text_extract::search(w->document(), "DOC0007");
  ASSERT_EQ(number.size(), 1);
  ASSERT_EQ(bates.size(), 1);
  // A smaller y is higher on the page, so the Bates box must end where the number's box begins,
  // give or take half a unit. The check after it rules out even that small overlap when the boxes
  // share a horizontal range.
  EXPECT_LE(bates[0].box.bottom(), number[0].box.top() + 0.5); // y down: above it
  EXPECT_FALSE(bates[0].box.intersects(number[0].box));
}

namespace {

// The box of the preview picture's pixels darker than `below` (the decoration on a blank page), in
// parts of the picture's width and height.
QRectF ink_of(const QPixmap& picture, int below = 160) {
  const QImage image = picture.toImage();
  QRect box;
  // The frame's line is left out: one pixel in from every edge.
  for (int y = 2; y < image.height() - 2; ++y)
    for (int x = 2; x < image.width() - 2; ++x)
      if (qGray(image.pixel(x, y)) < below)
        box |= QRect(x, y, 1, 1);
  // No dark pixel gives an empty rectangle, which callers must test for first: its zero
  // coordinates would pass a check such as "bottom below 0.15".
  if (box.isEmpty())
    return {};
  return QRectF(double(box.x()) / image.width(), double(box.y()) / image.height(),
                double(box.width()) / image.width(), double(box.height()) / image.height());
}

} // namespace

// Each dialog shows the page the user looks at with the decoration as it would be stamped,
// redrawn as the values change; cancelling stamps nothing.
TEST(DecorationActions, TheDialogsPreviewThePageShown) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 3);
  w->show_view(1);
  // Pages are counted from 0 here, so this is the second of three.
  peek(*w).editor()->goto_page(1);
  auto& decorations = mwtest::controller<DecorationsController>(*w);
  QRectF at_start, moved;
  bool had_picture = false;
  // The measurements leave the callback through captured variables and are judged after the action
  // returns. An ASSERT inside a lambda only leaves the lambda, not the test.
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* preview = modal->findChild<DecorationPreview*>("page_preview");
    ASSERT_NE(preview, nullptr);
    had_picture = preview->pixmap().width() > 100;
    at_start = ink_of(preview->pixmap());
    auto* position = modal->findChild<QComboBox*>("position");
    position->setCurrentIndex(position->findData("In alto a destra"));
    // Drawn by a direct call, so that the picture measured next is certain to show the new
    // position.
    ASSERT_TRUE(preview->draw());
    moved = ink_of(preview->pixmap());
    qobject_cast<QDialog*>(modal)->reject();
  });
  decorations.action_page_numbers();
  EXPECT_TRUE(had_picture);
  // "Pagina 2 di 3" at the bottom centre, then at the top right.
  ASSERT_FALSE(at_start.isEmpty());
  // The ink lies wholly in the lowest 15% of the page and its middle within 5% of the page's
  // centre line.
  EXPECT_GT(at_start.top(), 0.85);
  EXPECT_NEAR(at_start.center().x(), 0.5, 0.05);
  ASSERT_FALSE(moved.isEmpty());
  EXPECT_LT(moved.bottom(), 0.15);
  EXPECT_GT(moved.left(), 0.5);
  EXPECT_EQ(peek(*w).page_stack()->count(), 0);

  // The watermark across the page.
  QRectF mark;
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* preview = modal->findChild<DecorationPreview*>("page_preview");
    ASSERT_NE(preview, nullptr);
    modal->findChild<QSlider*>("opacity")->setValue(60);
    ASSERT_TRUE(preview->draw());
    // White is 255, and a faint watermark may be lighter than the default limit of 160. With 240
    // its pale grey counts as ink too.
    mark = ink_of(preview->pixmap(), 240); // a light grey
    qobject_cast<QDialog*>(modal)->reject();
  });
  decorations.action_watermark();
  EXPECT_GT(mark.width(), 0.5);
}

// The font and colour chosen in the dialog reach the page: pdffonts names the font, poppler
// draws the numbers in the colour.
TEST(DecorationActions, TheChosenFontAndColourReachThePage) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 1);
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* font = modal->findChild<QComboBox*>("font");
    ASSERT_NE(font, nullptr);
    font->setCurrentIndex(font->findText("Times New Roman"));
    auto* size = modal->findChild<QSpinBox*>("size");
    size->setValue(24);
    // Set on the style row itself, which spares the test a second modal dialog for the colour.
    modal->findChild<DecorationStyleRow*>()->set_color(QColor(220, 0, 0));
    qobject_cast<QDialog*>(modal)->accept();
  });
  mwtest::controller<DecorationsController>(*w).action_page_numbers();
  ASSERT_EQ(peek(*w).page_stack()->count(), 1);
  const QString path = dir.filePath("decorato.pdf");
  fixtures::write_file(path, w->document().tobytes());
  QProcess fonts;
  fonts.start("pdffonts", {path});
  ASSERT_TRUE(fonts.waitForFinished(30000) && fonts.exitCode() == 0) << "pdffonts (poppler-utils)";
  // Times New Roman is the name chosen in the dialog, while the font in the file is Liberation
  // Serif, which has the same metrics.
  EXPECT_TRUE(QString::fromUtf8(fonts.readAllStandardOutput()).contains("LiberationSerif"));
  QProcess render;
  // At 72 dots per inch one pixel is one point, so the rows scanned below are the lowest 60 points
  // of the page. With -singlefile the picture is named p.png, without a page number.
  render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", path, dir.filePath("p")});
  ASSERT_TRUE(render.waitForFinished(30000) && render.exitCode() == 0)
      << "pdftoppm (poppler-utils)";
  const QImage page(dir.filePath("p.png"));
  int red = 0;
  for (int y = page.height() - 60; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // The full colour (220, 0, 0) passes. An edge pixel blended half with white, about (238,
      // 128, 128), does not, so only nearly solid parts of the digits are counted.
      if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
        ++red;
    }
  EXPECT_GT(red, 20);
}

// The pages named in the dialog are the ones stamped; a page the document lacks keeps the
// dialog open with the reason.
TEST(DecorationActions, ThePagesChosenInTheDialogAreTheOnesStamped) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  mwtest::open_blank(*w, dir, "doc.pdf", 3);
  QString refused;
  guitest::answer_next_modal([&](QWidget* modal) {
    auto* pages = modal->findChild<QLineEdit*>("pages");
    ASSERT_NE(pages, nullptr);
    pages->setText("9");
    qobject_cast<QDialog*>(modal)->accept(); // refused: the dialog stays
    // Read while the dialog is still open, since its labels may be gone once it has closed.
    refused = modal->findChild<QLabel*>("error")->text();
    EXPECT_TRUE(modal->isVisible());
    pages->setText("2-3");
    modal->findChild<QComboBox*>("format")->setEditText("N.{n}");
    qobject_cast<QDialog*>(modal)->accept();
  });
  mwtest::controller<DecorationsController>(*w).action_page_numbers();
  EXPECT_TRUE(refused.startsWith("pagina 9")) << refused.toStdString();
  // A single step on the stack also shows that the refused attempt stamped nothing.
  ASSERT_EQ(peek(*w).page_stack()->count(), 1);
  // Page by page as poppler reads them: nothing on the first, the numbers on the others.
  const QString path = dir.filePath("numerato.pdf");
  fixtures::write_file(path, w->document().tobytes());
  QStringList texts;
  // pdftotext counts pages from 1. Trimming removes the line ends and the form feed it writes
  // after a page, so a page without text gives an empty string.
  for (int page = 1; page <= 3; ++page) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"});
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftotext (poppler-utils)";
    texts << QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // The number follows the page's place in the document, not the count of stamped pages: the first
  // one stamped reads N.2, not N.1.
  EXPECT_EQ(texts, QStringList({"", "N.2", "N.3"}));
}
