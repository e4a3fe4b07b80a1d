// The "Firme" dialog driven by real clicks and typing: the library buttons, the typed
// signature, and which image "Usa firma selezionata" hands back.
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/project/signature_library.h"
#include "support/gui/gui_helpers.h"
#include "support/pdf_fixtures.h"
#include "ui/dialogs/draw_pad.h"
#include "ui/dialogs/signature_dialog.h"
#include "ui/dialogs/typed_signature.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A PNG of one flat colour, encoded in memory. The buffer writes straight into out, so the bytes
// are complete once save() returns.
QByteArray png_of(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return out;
}

// Counts the pixels with alpha above 100 of 255, which leaves out the faint edges of antialiasing.
// Each comparison adds 0 or 1.
int inked_pixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      n += qAlpha(img.pixel(x, y)) > 100;
  return n;
}

// Runs each test on an emptied signature folder. A test first stores the entries it wants, then
// calls open(), and from there works through mouse and keyboard. The widget pointers belong to dlg
// and are valid only while it lives.
class SignatureDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Italian with no Qt catalogue, as in a fresh process: a language switch earlier in the
    // process would otherwise leave Qt's own button texts translated.
    set_language(QStringLiteral("it"));
    translate_qt_buttons(QCoreApplication::instance(), {});
    // Signatures are files on disk and would outlast a test. Left behind, they would change the
    // names given next: a first drawing would be saved as "Firma_1" instead of "Firma".
    QDir(SIG_DIR()).removeRecursively();
    ensure_sig_dir();
  }
  // Kept apart from SetUp so that a test can put files in the library before the dialog is built
  // and reads them.
  void open() {
    dlg = std::make_unique<SignatureDialog>();
    dlg->show();
    list = dlg->findChild<QListWidget*>("signature_list");
    pad = dlg->findChild<DrawPad*>("pad");
    tabs = dlg->findChild<QTabWidget*>();
    name = dlg->findChild<QLineEdit*>("name");
    preview = dlg->findChild<QLabel*>("preview");
    ASSERT_TRUE(list && pad && tabs && name && preview);
  }
  // Finds a button by its exact visible text, which is why SetUp fixes the language. ADD_FAILURE
  // is used because it is allowed in a function that returns a value.
  QPushButton* button(const QString& text) const {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == text)
        return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  void click(const QString& text) const { QTest::mouseClick(button(text), Qt::LeftButton); }
  // A stroke of three points with the middle one halfway: from (50, 50) to (200, 100) it passes
  // through (125, 75).
  void draw_line(QPoint a, QPoint b) const {
    QTest::mousePress(pad, Qt::LeftButton, {}, a);
    QTest::mouseMove(pad, (a + b) / 2);
    QTest::mouseMove(pad, b);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, b);
  }
  // Clicks the middle of the tab itself, as a user would, and confirms that the page changed
  // before the test goes on.
  void show_tab(int index) const {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }
  // Needs exactly one entry with this label. The click goes to the viewport because that is where
  // an item view receives the mouse, and visualItemRect() is given in its coordinates.
  void select_entry(const QString& label) const {
    const QList<QListWidgetItem*> found = list->findItems(label, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << label.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
    ASSERT_TRUE(found.first()->isSelected());
  }
  QStringList labels() const {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
      out << list->item(i)->text();
    return out;
  }
  // Both halves are needed: a rejected dialog is hidden too, so visibility alone would not tell
  // the two apart.
  bool accepted() const { return !dlg->isVisible() && dlg->result() == QDialog::Accepted; }

  std::unique_ptr<SignatureDialog> dlg;
  QListWidget* list = nullptr;
  DrawPad* pad = nullptr;
  QTabWidget* tabs = nullptr;
  QLineEdit* name = nullptr;
  QLabel* preview = nullptr;
};

TEST_F(SignatureDialogTest, LayoutAndTexts) {
  add_signature("Vecchia", png_of(20, 10, Qt::blue));
  // A file with a .png name that cannot be decoded: it must still be listed, so that the user can
  // see it and remove it.
  fixtures::write_file(signature_path("rotta.png"), "not an image");
  open();
  EXPECT_EQ(dlg->windowTitle(), "Firme");
  EXPECT_EQ(tabs->tabText(0), "Disegna");
  EXPECT_EQ(tabs->tabText(1), "Scrivi a tastiera");
  EXPECT_EQ(labels(), (QStringList{"Vecchia", "rotta"}));
  EXPECT_FALSE(list->item(0)->icon().isNull());
  EXPECT_TRUE(list->item(1)->icon().isNull()); // listed, without an icon
  EXPECT_EQ(list->iconSize(), QSize(140, 46));
  // "Cancel" is Qt's own button text and stays English because SetUp loads no Qt catalogue. The
  // other labels are the program's.
  for (const char* b : {"Elimina firma", "Pulisci", "Salva firma disegnata", "Importa PNG…",
                        "Salva firma scritta", "Usa firma selezionata", "Cancel"})
    EXPECT_NE(button(QString::fromUtf8(b)), nullptr);
  EXPECT_EQ(name->placeholderText(), "Es. Nora Valdi");
  EXPECT_EQ(preview->size(), QSize(460, 130));
  EXPECT_EQ(preview->text(), "Anteprima");
  auto* ink = dlg->findChild<QComboBox*>("ink");
  ASSERT_NE(ink, nullptr);
  EXPECT_EQ(ink->itemText(0), "Blu inchiostro");
  EXPECT_EQ(ink->itemText(1), "Nero");
  EXPECT_EQ(ink->currentIndex(), 0);
}

TEST_F(SignatureDialogTest, SavingDrawingsNumbersThemAndDeletingFreesTheName) {
  open();
  click("Salva firma disegnata"); // empty pad: nothing
  EXPECT_TRUE(list_signatures().isEmpty());
  // Three drawings with different end points (x = 200, 220, 240). None has a name, so they become
  // Firma, Firma_1 and Firma_2.
  for (int i = 0; i < 3; ++i) {
    draw_line({50, 50}, {200 + 20 * i, 100});
    click("Salva firma disegnata");
    EXPECT_TRUE(pad->strokes().isEmpty()); // cleared after saving
  }
  EXPECT_EQ(labels(), (QStringList{"Firma", "Firma_1", "Firma_2"}));
  click("Elimina firma"); // no selection: nothing
  EXPECT_EQ(list->count(), 3);
  select_entry("Firma_1");
  click("Elimina firma");
  EXPECT_EQ(labels(), (QStringList{"Firma", "Firma_2"}));
  draw_line({10, 10}, {100, 100});
  click("Pulisci");
  EXPECT_TRUE(pad->strokes().isEmpty());
  // Only Firma and Firma_2 are left, so the new drawing takes the freed number 1 instead of going
  // on to 3, and it is listed between them.
  draw_line({10, 10}, {100, 100});
  click("Salva firma disegnata");
  EXPECT_EQ(labels(), (QStringList{"Firma", "Firma_1", "Firma_2"}));
}

TEST_F(SignatureDialogTest, UseWithNothingToUseKeepsTheDialogOpen) {
  open();
  // The spy is attached before the first click, so a signal sent by any of the three attempts
  // would be counted.
  QSignalSpy chosen(dlg.get(), &SignatureDialog::signatureChosen);
  click("Usa firma selezionata"); // draw tab, empty pad
  show_tab(1);
  click("Usa firma selezionata"); // type tab, no name
  QTest::keyClicks(name, "   ");
  click("Usa firma selezionata"); // only blanks
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(chosen.count(), 0);
  EXPECT_TRUE(dlg->selected_name().isEmpty());
  EXPECT_TRUE(dlg->selected_bytes().isEmpty());
  EXPECT_TRUE(list_signatures().isEmpty());
}

TEST_F(SignatureDialogTest, UseTakesTheDrawingWhenNothingIsSelected) {
  open();
  QSignalSpy chosen(dlg.get(), &SignatureDialog::signatureChosen);
  draw_line({50, 60}, {250, 90});
  // Rendered before the click, while the stroke is certainly still on the pad.
  const QByteArray expected = pad->to_png_bytes();
  click("Usa firma selezionata");
  ASSERT_TRUE(accepted());
  // The name handed back is the file name with its extension, unlike the labels of the list. An
  // unnamed drawing gets "Firma".
  EXPECT_EQ(dlg->selected_name(), "Firma.png");
  EXPECT_EQ(dlg->selected_bytes(), expected);
  EXPECT_EQ(fixtures::read_file(signature_path("Firma.png")), expected);
  ASSERT_EQ(chosen.count(), 1);
  // The second argument of the signal carries the image, so a receiver gets the same bytes as
  // selected_bytes() returns.
  EXPECT_EQ(chosen[0][1].toByteArray(), expected);
}

// A selected entry comes before ink on the pad. The stored picture is a flat 30 x 10 block, so its
// bytes cannot be mistaken for those of the drawing.
TEST_F(SignatureDialogTest, SelectedEntryWinsAndTheDrawingStaysUnsaved) {
  const QByteArray stored = png_of(30, 10, Qt::darkBlue);
  add_signature("Mia", stored);
  open();
  draw_line({50, 60}, {250, 90});
  select_entry("Mia");
  click("Usa firma selezionata");
  ASSERT_TRUE(accepted());
  EXPECT_EQ(dlg->selected_name(), "Mia.png");
  EXPECT_EQ(dlg->selected_bytes(), stored);
  EXPECT_EQ(list_signatures(), QStringList{"Mia.png"});
}

TEST_F(SignatureDialogTest, UseOnTheTypingTabSavesUnderTheTrimmedSafeName) {
  open();
  draw_line({50, 60}, {250, 90}); // on the other tab: ignored
  show_tab(1);
  // The outer blanks are trimmed and the slash becomes an underscore, giving "Nora_Valdi". Kept as
  // it is, the slash would read as a folder separator in the path.
  QTest::keyClicks(name, "  Nora/Valdi ");
  EXPECT_TRUE(preview->text().isEmpty());
  EXPECT_FALSE(preview->pixmap().isNull());
  // The preview label is 460 x 130, so the picture stays at least 20 pixels smaller in each
  // direction.
  EXPECT_LE(preview->pixmap().width(), 440);
  EXPECT_LE(preview->pixmap().height(), 110);
  click("Usa firma selezionata");
  ASSERT_TRUE(accepted());
  EXPECT_EQ(dlg->selected_name(), "Nora_Valdi.png");
  EXPECT_EQ(list_signatures(), QStringList{"Nora_Valdi.png"}); // the drawing was not saved
  // The file lies directly in the signature folder, not in a folder below it.
  EXPECT_EQ(QFileInfo(signature_path("Nora_Valdi.png")).absolutePath(), SIG_DIR());
  EXPECT_FALSE(QImage::fromData(dlg->selected_bytes(), "PNG").isNull());
}

TEST_F(SignatureDialogTest, SaveTypedSelectsTheNewEntryAndPreviewFollowsTheName) {
  open();
  show_tab(1);
  click("Salva firma scritta"); // no name: nothing
  EXPECT_TRUE(list_signatures().isEmpty());
  QTest::keyClicks(name, "Nora Valdi");
  click("Salva firma scritta");
  // Saving the same name twice keeps both files: the second becomes "Nora Valdi_1", and the
  // selection moves to it.
  click("Salva firma scritta");
  EXPECT_EQ(labels(), (QStringList{"Nora Valdi", "Nora Valdi_1"}));
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().first()->text(), "Nora Valdi_1");
  // A QLabel shows either a text or a pixmap, so the placeholder coming back also means that the
  // picture is gone.
  name->clear();
  EXPECT_EQ(preview->text(), "Anteprima");
  EXPECT_TRUE(preview->pixmap().isNull());
}

TEST_F(SignatureDialogTest, ImportCopiesTheFileUnderItsOwnName) {
  QTemporaryDir dir;
  const QByteArray bytes = png_of(12, 7, Qt::red);
  const QString path = dir.filePath("mia firma.png");
  fixtures::write_file(path, bytes);
  open();
  QString title;
  // Set up before the click, because the file dialog is modal and the click does not return until
  // it has been answered.
  guitest::answer_next_modal([&](QWidget* w) {
    auto* fd = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(fd, nullptr);
    title = fd->windowTitle();
    guitest::choose_file(fd, path);
  });
  click("Importa PNG…");
  EXPECT_EQ(title, "Importa firma");
  EXPECT_EQ(labels(), QStringList{"mia firma"});
  // Compares bytes, not pixels: the import has to copy the file as it is, and encoding it again
  // could change it.
  EXPECT_EQ(fixtures::read_file(signature_path("mia firma.png")), bytes);
}

TEST(TypedSignature, ScriptFallbackStillDrawsALegibleImage) {
  bool any_installed = false;
  for (const QString& f : SCRIPT_FONTS())
    any_installed |= QFontDatabase::families().contains(f, Qt::CaseInsensitive);
  // Which script fonts exist depends on the machine. The fallback name can be checked only where
  // none of them is installed; elsewhere the list just has to match the style box.
  if (!any_installed) {
    EXPECT_EQ(available_script_fonts(), QStringList{"Segoe Script"});
  }
  SignatureDialog dlg;
  auto* style = dlg.findChild<QComboBox*>("style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->count(), available_script_fonts().size());
  EXPECT_EQ(style->itemData(0, Qt::FontRole).value<QFont>().pointSize(), 14);

  // Blanks alone give no image at all, not an empty picture.
  EXPECT_TRUE(SignatureDialog::typed_png("   ", "Segoe Script", Qt::black).isEmpty());
  const QImage img =
      QImage::fromData(SignatureDialog::typed_png(" Nora Valdi ", available_script_fonts().first(),
                                                  QColor(20, 20, 150)),
                       "PNG");
  ASSERT_FALSE(img.isNull());
  // Text of 150 pixels with 40 of margin on each side.
  EXPECT_GT(img.height(), 150);
  EXPECT_GT(img.width(), 400);
  // Text has to be really drawn: a transparent image of the right size would pass the size checks
  // but not this one.
  EXPECT_GT(inked_pixels(img), 2000);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
  // Nothing touches the 40-pixel margin (allowing for antialiasing).
  for (int y = 0; y < img.height(); ++y)
    for (int x : {0, 1, 2, 30, img.width() - 31, img.width() - 1})
      EXPECT_LT(qAlpha(img.pixel(x, y)), 100) << x << "," << y;
  // Ink colour as chosen.
  QColor darkest(Qt::white);
  // Only fully opaque pixels are read, since blending at the edges can shift the colour. The
  // starting white differs from the ink, so an image without any opaque pixel fails as well.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) == 255)
        darkest = img.pixelColor(x, y);
  EXPECT_EQ(darkest.rgb(), QColor(20, 20, 150).rgb());
}

} // namespace
