// "Stampa…" through the real window: the print dialog's choices (range, copies) reach the
// printer, the baked pages are painted at the printer's resolution on a worker, and nothing
// is left on disk. The printer writes a PDF file here, read back with poppler.
#include "app/main_window_fixture.h"
#include "app/main_window_test_access.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "support/required_tools.h"
#include "ui/organizer/organizer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Portrait, portrait, landscape; a red dot overlay on the second page.
QString open_three_pages(MainWindow& w, const QTemporaryDir& dir) {
  const QString src = dir.filePath("stampa.pdf");
  fixtures::write_file(
      src, fixtures::make_pdf({{200, 300, {}, {}}, {200, 300, {}, {}}, {300, 200, {}, {}}}));
  mwtest::controller<LifecycleController>(w).open_path(src);
  peek(w).document().set_page_items(1, {QVariantMap{{"type", "stamp"},
                                                    {"kind", "dot"},
                                                    {"rect", QVariantList{50, 100, 150, 200}},
                                                    {"color", QVariantList{1, 0, 0}},
                                                    {"width", 2.0}}});
  return src;
}

// The answer of the print dialog: a PDF file at 72 dpi (small pictures), with `setup` for the
// range and copies.
auto print_to(const QString& out, std::function<void(QPrinter&)> setup) {
  return [out, setup](QWidget*, QPrinter& printer, int, bool) -> std::optional<PrintScaling> {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setResolution(72);
    printer.setFullPage(true);
    if (setup)
      setup(printer);
    return PrintScaling::ShrinkOversize;
  };
}

// Page sizes as pdfinfo reports them ("w x h" in points, rounded), one per page.
QStringList page_sizes(const QString& pdf) {
  fixtures::expect_program(QStringLiteral("pdfinfo"));
  QProcess p;
  p.start("pdfinfo", {"-f", "1", "-l", "99", pdf});
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return {};
  QStringList out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (line.startsWith("Page") && line.contains("size:")) {
      const QStringList parts = line.section(':', 1).simplified().split(' ');
      if (parts.size() < 3)
        continue;
      out.append(QString::number(qRound(parts[0].toDouble())) + "x" +
                 QString::number(qRound(parts[2].toDouble())));
    }
  return out;
}

// Whether printed page `n` (1-based) shows red in its middle.
bool red_in_middle(const QString& pdf, int n, const QTemporaryDir& dir) {
  fixtures::expect_program(QStringLiteral("pdftoppm"));
  const QString base = dir.filePath(QString("p%1").arg(n));
  QProcess::execute("pdftoppm", {"-f", QString::number(n), "-l", QString::number(n), "-r", "36",
                                 "-png", "-singlefile", pdf, base});
  const QImage img(base + ".png");
  if (img.isNull())
    return false;
  const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
  return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

QStringList print_leftovers() { return QDir::temp().entryList({"morvena_stampa_*"}, QDir::Files); }

} // namespace

TEST(PrintAction, RangeAndCopiesReachThePaperWithTheOverlaysBakedIn) {
  REQUIRE_PROGRAM("pdfinfo");
  REQUIRE_PROGRAM("pdftoppm");
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_three_pages(*w, dir);
  const QStringList leftovers = print_leftovers();
  const QString out = dir.filePath("carta.pdf");
  int asked_pages = 0;
  auto answer = print_to(out, [](QPrinter& p) {
    p.setPageSize(QPageSize(QSizeF(200, 300), QPageSize::Point));
    p.setPrintRange(QPrinter::PageRange);
    p.setFromTo(2, 3);
    p.setCopyCount(2);
    p.setCollateCopies(true);
  });
  mwtest::controller<PrintingController>(*w).dialogs().print = [&](QWidget* parent, QPrinter& p,
                                                                   int pages, bool selection) {
    asked_pages = pages;
    return answer(parent, p, pages, selection);
  };
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_EQ(asked_pages, 3);
  EXPECT_EQ(w->statusBar()->currentMessage(), "Inviato alla stampa");
  // Pages 2 and 3, twice, collated; the landscape page on turned paper.
  EXPECT_EQ(page_sizes(out), QStringList({"200x300", "300x200", "200x300", "300x200"}));
  EXPECT_TRUE(red_in_middle(out, 1, dir));
  EXPECT_FALSE(red_in_middle(out, 2, dir));
  EXPECT_TRUE(red_in_middle(out, 3, dir));
  EXPECT_EQ(print_leftovers(), leftovers); // no copy of the document left for a spooler
  EXPECT_EQ(peek(*w).document().page(1).items.size(), 1); // the working copy keeps its overlay
  EXPECT_FALSE(w->is_dirty());
}

TEST(PrintAction, TheOrganizerSelectionIsOfferedAndPrinted) {
  REQUIRE_PROGRAM("pdfinfo");
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_three_pages(*w, dir);
  peek(*w).organizer()->select_only(2);
  const QString out = dir.filePath("selezione.pdf");
  bool offered = false;
  auto answer = print_to(out, [](QPrinter& p) { p.setPrintRange(QPrinter::Selection); });
  mwtest::controller<PrintingController>(*w).dialogs().print = [&](QWidget* parent, QPrinter& p,
                                                                   int pages, bool selection) {
    offered = selection;
    return answer(parent, p, pages, selection);
  };
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_TRUE(offered);
  const QStringList sizes = page_sizes(out);
  ASSERT_EQ(sizes.size(), 1);
  EXPECT_TRUE(sizes[0].startsWith("8") || sizes[0].endsWith("x595")) // landscape A4 or Letter
      << sizes[0].toStdString();
}

TEST(PrintAction, CancellingTheDialogPrintsNothing) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_three_pages(*w, dir);
  w->statusBar()->showMessage("prima");
  const QString out = dir.filePath("mai.pdf");
  mwtest::controller<PrintingController>(*w).dialogs().print =
      [&](QWidget*, QPrinter& p, int, bool) -> std::optional<PrintScaling> {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(out);
    return std::nullopt; // cancelled
  };
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_FALSE(QFile::exists(out));
  EXPECT_EQ(w->statusBar()->currentMessage(), "prima");
}

TEST(PrintAction, APrinterThatRefusesTheJobGetsItsOwnMessage) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_three_pages(*w, dir);
  // A file in a folder that does not exist: the printer cannot start.
  mwtest::controller<PrintingController>(*w).dialogs().print =
      print_to(dir.filePath("manca/carta.pdf"), {});
  guitest::seen_box() = {};
  // The progress dialog comes and goes first: answer the message box when it is the one.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      guitest::close_message_box(box);
  });
  poll.start(20);
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_EQ(guitest::seen_box().count, 1);
  EXPECT_TRUE(guitest::seen_box().text.startsWith("Stampa non riuscita:\n"))
      << guitest::seen_box().text.toStdString();
  EXPECT_NE(w->statusBar()->currentMessage(), "Inviato alla stampa");
}

TEST(PrintAction, CancellingDuringThePrintAbortsTheJob) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  open_three_pages(*w, dir);
  const QString out = dir.filePath("interrotto.pdf");
  // Many copies, so that the job is still running when the cancel button is pressed.
  mwtest::controller<PrintingController>(*w).dialogs().print =
      print_to(out, [](QPrinter& p) { p.setCopyCount(400); });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [] {
    if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
      if (progress->value() > 0)
        if (auto* button = progress->findChild<QPushButton*>())
          button->click();
  });
  poll.start(5);
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_EQ(w->statusBar()->currentMessage(), "Stampa annullata");
  EXPECT_FALSE(QFile::exists(out) && QFileInfo(out).size() > 0 && page_sizes(out).size() == 1200)
      << "the whole job went out";
}

namespace {

// The box of the dark pixels of page 1 of `pdf` as poppler draws it at 72 dpi (one pixel a
// point), and the page's size.
std::pair<QRect, QSize> dark_box(const QString& pdf, const QTemporaryDir& dir) {
  QProcess p;
  p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", "1", pdf, dir.filePath("carta")});
  EXPECT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << "pdftoppm (poppler-utils)";
  const QImage page(dir.filePath("carta.png"));
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 100)
        box |= QRect(x, y, 1, 1);
  return {box, page.size()};
}

} // namespace

// A page smaller than the paper: actual size by default (shrinking only what is larger), the
// whole printable area when fitting to the paper; the print dialog offers the three choices.
TEST(PrintAction, APageSmallerThanThePaperFitsItWhenAsked) {
  QTemporaryDir dir;
  auto w = mwtest::make_window();
  const QString src = dir.filePath("piccola.pdf");
  fixtures::write_file(src, fixtures::make_pdf({{200, 304, "0 g 0 0 200 304 re f", {}}}));
  mwtest::controller<LifecycleController>(*w).open_path(src);
  const struct {
    PrintScaling scaling;
    QSize expected; // of the dark area on A4 (595 x 842 points)
  } rows[] = {{PrintScaling::ShrinkOversize, {200, 304}},
              {PrintScaling::Actual, {200, 304}},
              {PrintScaling::Fit, {554, 842}}};
  for (const auto& r : rows) {
    const QString out = dir.filePath(QString("carta%1.pdf").arg(int(r.scaling)));
    mwtest::controller<PrintingController>(*w).dialogs().print =
        [&](QWidget*, QPrinter& p, int, bool) -> std::optional<PrintScaling> {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(out);
      p.setResolution(72);
      p.setFullPage(true);
      p.setPageSize(QPageSize(QPageSize::A4));
      return r.scaling;
    };
    mwtest::controller<PrintingController>(*w).action_print();
    const auto [box, page] = dark_box(out, dir);
    EXPECT_EQ(page, QSize(595, 842)) << int(r.scaling);
    EXPECT_NEAR(box.width(), r.expected.width(), 2) << int(r.scaling);
    EXPECT_NEAR(box.height(), r.expected.height(), 2) << int(r.scaling);
    EXPECT_NEAR(box.center().x(), 595 / 2, 2) << int(r.scaling); // centred
  }

  // The system's dialog (Qt's own here) carries the choice on a tab, shrinking by default.
  mwtest::controller<PrintingController>(*w).dialogs() = PrintingDialogs();
  QStringList offered;
  QString chosen;
  guitest::answer_next_modal([&](QWidget* modal) {
    if (QWidget* tab = modal->findChild<QWidget*>("pageScaling"))
      for (QRadioButton* b : tab->findChildren<QRadioButton*>()) {
        offered << b->text();
        if (b->isChecked())
          chosen = b->text();
      }
    if (auto* d = qobject_cast<QDialog*>(modal))
      d->reject();
  });
  mwtest::controller<PrintingController>(*w).action_print();
  EXPECT_EQ(offered, QStringList({"Riduci se più grande", "Adatta al foglio", "Dimensioni reali"}));
  EXPECT_EQ(chosen, "Riduci se più grande");
}
