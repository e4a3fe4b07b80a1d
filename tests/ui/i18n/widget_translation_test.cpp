// Live language switch of built widgets: tree walk, Qt's own dialog buttons, the window filter.
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/i18n/widget_translation.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// These tests check that widgets built in Italian can be switched in place to another language and
// back. Most build a small window or dialog, run `translate_tree` or `apply_language` over it and
// compare the visible texts with fixed expectations. The walk works on whatever text a widget
// shows now, so several tests chain switches to prove that the result does not depend on the
// starting language. The current language and Qt's button translations are shared by the whole
// process, so the fixture puts both back to Italian after each test.
QString u(const char* s) { return QString::fromUtf8(s); }

// Qt may be installed without its translation files. Checks on Qt's own words for a language other
// than English depend on this, so the tests also pass on such a machine.
bool has_qt_catalogue(const char* code) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" + code +
                           ".qm");
}

// A new QFileInfo is made on each call, so no cached size is returned. A log that does not exist
// yet counts as 0 bytes, so "missing before and after" compares as equal.
qint64 log_size() { return QFileInfo(LOG_FILE()).size(); }

class WidgetTranslation : public ::testing::Test {
protected:
  // `translate_qt_buttons` is given no language code, so the language is set before it is called.
  void TearDown() override {
    set_language("it");
    translate_qt_buttons(QCoreApplication::instance());
  }
};

// A small window built the way the program builds its own: every text in Italian.
struct Window {
  // Owns the whole window. The layout and the menu bar are created on the root and `addWidget`
  // gives it the other widgets as children, so the raw pointers below are valid only while the
  // root lives.
  std::unique_ptr<QWidget> root{new QWidget};
  QLabel* role_color;
  QLabel* blank_label;
  QLabel* unknown;
  QPushButton* save;
  QLineEdit* name;
  QGroupBox* group;
  QMenu* file;
  QAction* open_action;
  QAction* undo_action;
  QTabWidget* tabs;

  Window() {
    root->setWindowTitle(u("Campi del modulo"));
    auto* lay = new QVBoxLayout(root.get());
    auto* menu_bar = new QMenuBar(root.get());
    lay->setMenuBar(menu_bar);
    file = menu_bar->addMenu(u("&File"));
    open_action = file->addAction(u("Apri…"));
    // Qt derives the tooltip and the icon text from the action's text while they are unset.
    // Setting them here makes three separate strings, each of which the walk has to translate.
    open_action->setToolTip(u("Apri…"));
    open_action->setIconText(u("Apri"));
    undo_action = menu_bar->addMenu(u("&Modifica"))->addAction(u("Annulla"));
    role_color = new QLabel(u("Colore:"));
    blank_label = new QLabel(u("   "));
    unknown = new QLabel(u("Una scritta che nessun catalogo conosce"));
    save = new QPushButton(u("Salva"));
    save->setToolTip(u("Carattere"));
    name = new QLineEdit;
    name->setPlaceholderText(u("Es. Nora Valdi"));
    name->setText(u("Firma")); // typed by the user: never rewritten
    group = new QGroupBox(u("Identità digitale"));
    tabs = new QTabWidget;
    tabs->addTab(new QWidget, u("Pagine"));
    tabs->addTab(new QWidget, u("Firme digitali"));
    tabs->addTab(new QWidget, u("Nessuna traduzione"));
    for (QWidget* w :
         {static_cast<QWidget*>(role_color), static_cast<QWidget*>(blank_label),
          static_cast<QWidget*>(unknown), static_cast<QWidget*>(save), static_cast<QWidget*>(name),
          static_cast<QWidget*>(group), static_cast<QWidget*>(tabs)})
      lay->addWidget(w);
  }

  // The order is a contract: the expected lists in the round-trip test match it by position, so an
  // entry added here needs one at the same place in each list. The title of the "Modifica" menu is
  // not included.
  QStringList texts() const {
    return {root->windowTitle(),    file->title(),           open_action->text(),
            open_action->toolTip(), open_action->iconText(), undo_action->text(),
            role_color->text(),     blank_label->text(),     unknown->text(),
            save->text(),           save->toolTip(),         name->placeholderText(),
            name->text(),           group->title(),          tabs->tabText(0),
            tabs->tabText(1),       tabs->tabText(2)};
  }
};

} // namespace

TEST_F(WidgetTranslation, SwitchesEnglishToSpanishAndBackToItalian) {
  Window f;
  const QStringList italian = f.texts();

  EXPECT_GT(translate_tree(f.root.get(), "en"), 0);
  const QStringList english = {"Form fields",
                               "&File",
                               u("Open…"),
                               u("Open…"),
                               "Open",
                               "Undo",
                               "Colour:",
                               "   ",
                               "Una scritta che nessun catalogo conosce",
                               "Save",
                               "Font",
                               "E.g. Nora Valdi",
                               "Firma",
                               "Digital identity",
                               "Pages",
                               "Digital signatures",
                               "Nessuna traduzione"};
  EXPECT_EQ(f.texts(), english);

  // No English-Spanish table exists: the walk goes back to Italian and on to Spanish.
  translate_tree(f.root.get(), "es");
  const QStringList spanish = {u("Campos del formulario"),
                               u("&Archivo"),
                               u("Abrir…"),
                               u("Abrir…"),
                               u("Abrir"),
                               u("Deshacer"),
                               u("Color:"),
                               u("   "),
                               u("Una scritta che nessun catalogo conosce"),
                               u("Guardar"),
                               u("Fuente"),
                               u("Ej.: Nora Valdi"),
                               u("Firma"),
                               u("Identidad digital"),
                               u("Páginas"),
                               u("Firmas digitales"),
                               u("Nessuna traduzione")};
  EXPECT_EQ(f.texts(), spanish);

  // The strings captured before the first switch must come back exactly after Italian, English,
  // Spanish and Italian again, including those no catalogue knows.
  translate_tree(f.root.get(), "it");
  EXPECT_EQ(f.texts(), italian);
}

TEST_F(WidgetTranslation, CountsOnlyTheTextsThatChanged) {
  Window f;
  const int before = translate_tree(f.root.get(), "de");
  EXPECT_GT(before, 0);
  EXPECT_EQ(translate_tree(f.root.get(), "de"), 0); // already German
  EXPECT_EQ(f.blank_label->text(), "   ");
  EXPECT_EQ(f.unknown->text(), u("Una scritta che nessun catalogo conosce"));
  EXPECT_EQ(translate_tree(nullptr, "de"), 0);

  QLabel lone(u("Una scritta che nessun catalogo conosce"));
  EXPECT_EQ(translate_tree(&lone, "en"), 0);
}

TEST_F(WidgetTranslation, QtDialogButtonsAreLeftToQtButOwnButtonsAreTranslated) {
  QDialog dialog;
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QPushButton* own_button =
      box->addButton(u("Usa firma selezionata"), QDialogButtonBox::AcceptRole);
  // "Annulla" has two meanings: Qt's Cancel in a button box, and the program's own Undo command
  // elsewhere. The same word must therefore end up differently on the two buttons.
  auto* outside = new QPushButton(u("Annulla"), &dialog); // not in a button box: the command
  QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
  // Written by hand so that the ambiguous word is on the button even where Qt's Italian catalogue
  // is not installed.
  cancel->setText(u("Annulla")); // what Qt's Italian catalogue writes on it

  // Reads as an implication: if "Annulla" is among the known Qt button texts, it must be
  // recognised on this button; if it is not, there is nothing to check.
  EXPECT_TRUE(is_qt_button_text(cancel, u("Annulla")) || !qt_button_texts().contains("Annulla"));
  translate_tree(&dialog, "en");
  if (qt_button_texts().contains("Annulla"))
    EXPECT_EQ(cancel->text(), u("Annulla"));
  EXPECT_NE(cancel->text(), "Undo");
  EXPECT_EQ(own_button->text(), "Use selected signature");
  EXPECT_EQ(outside->text(), "Undo");
  EXPECT_FALSE(is_qt_button_text(outside, "Cancel"));
  // The text passed in is what gets judged, not the button's role: "&Yes" is accepted on a Cancel
  // button, mnemonic included.
  EXPECT_TRUE(is_qt_button_text(cancel, "&Yes"));
}

TEST_F(WidgetTranslation, MessageBoxCancelNeverBecomesUndo) {
  auto* app = QCoreApplication::instance();
  set_language("it");
  // Done before the box is built, so that its standard buttons start out with the Italian words.
  translate_qt_buttons(app);
  QMessageBox box(QMessageBox::Question, u("Modifiche non salvate"),
                  u("Ci sono modifiche non salvate. Vuoi salvare il progetto?"),
                  QMessageBox::Save | QMessageBox::Cancel);
  QAbstractButton* cancel = box.button(QMessageBox::Cancel);
  if (has_qt_catalogue("it"))
    EXPECT_EQ(cancel->text(), "Annulla");

  const struct {
    const char* code;
    const char* cancel; // Qt's own word, or empty when Qt's catalogue is absent
    const char* title;
  } steps[] = {{"en", "Cancel", "Unsaved changes"},
               {"es", "Cancelar", "Cambios sin guardar"},
               {"en", "Cancel", "Unsaved changes"},
               {"it", "Annulla", "Modifiche non salvate"}};
  // The second "en" step starts from Spanish, not Italian, and must still give the same title as
  // the first.
  for (const auto& p : steps) {
    // No root widget is passed, yet the title of the box, which is never shown, has to change: the
    // switch must also reach windows it was not handed.
    const LanguageSwitch outcome = apply_language(nullptr, p.code);
    EXPECT_EQ(outcome.code, p.code);
    EXPECT_NE(cancel->text(), "Undo") << p.code;
    EXPECT_NE(cancel->text(), "Deshacer") << p.code;
    // English is Qt's source language and needs no catalogue, so its word is checked everywhere.
    // For the others without a catalogue, only the two checks against the Undo words remain.
    if (QString(p.code) == "en" || has_qt_catalogue(p.code))
      EXPECT_EQ(cancel->text(), u(p.cancel)) << p.code;
    EXPECT_EQ(box.windowTitle(), u(p.title)) << p.code;
  }
}

TEST_F(WidgetTranslation, ApplyingEnglishThenItalianLogsNothing) {
  const qint64 before = log_size();
  Window f;
  LanguageSwitch outcome = apply_language(f.root.get(), "en");
  EXPECT_EQ(outcome.code, "en");
  EXPECT_EQ(outcome.name, "English");
  EXPECT_FALSE(outcome.qt_buttons);
  EXPECT_GT(outcome.changed, 0);
  EXPECT_EQ(f.undo_action->text(), "Undo");
  // `translate` returns the source text when no translator has an entry, so this shows that no
  // other language's word for Cancel is still active.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");

  outcome = apply_language(f.root.get(), "it");
  EXPECT_EQ(outcome.name, "Italiano");
  EXPECT_EQ(outcome.qt_buttons, has_qt_catalogue("it"));
  EXPECT_EQ(f.undo_action->text(), "Annulla");
  EXPECT_EQ(log_size(), before);
}

TEST_F(WidgetTranslation, UnknownCodeAppliesItalian) {
  Window f;
  // French comes first so that the fallback has something to change. On a window still in Italian,
  // the last check would pass even if the unknown code did nothing.
  apply_language(f.root.get(), "fr");
  EXPECT_EQ(f.undo_action->text(), "Annuler");
  const LanguageSwitch outcome = apply_language(f.root.get(), "xx");
  // The outcome reports the language applied, not the code requested.
  EXPECT_EQ(outcome.code, "it");
  EXPECT_EQ(outcome.name, "Italiano");
  EXPECT_EQ(f.undo_action->text(), "Annulla");
}

TEST_F(WidgetTranslation, NewWindowsFollowTheLanguageWhenShown) {
  follow_new_windows(qApp);
  follow_new_windows(qApp); // installed once: a second filter would walk every window twice
  set_language("nl");
  QDialog dialog;
  dialog.setWindowTitle(u("Proprietà del campo"));
  auto* label = new QLabel(u("Valore iniziale:"), &dialog);
  // The texts are checked right after this call without running the event loop, so the filter has
  // to translate during `show()` itself.
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Veldeigenschappen");
  EXPECT_EQ(label->text(), "Beginwaarde:");
  dialog.hide();

  set_language("it"); // Italian: the filter leaves new windows as they are built
  QDialog other;
  // A Dutch title makes a walk visible: going to Italian could turn it back into "Proprietà del
  // campo", while an Italian title would look the same either way.
  other.setWindowTitle(u("Veldeigenschappen"));
  other.show();
  EXPECT_EQ(other.windowTitle(), "Veldeigenschappen");
  other.hide();
}

TEST_F(WidgetTranslation, LanguageActionsFollowTheTableAndTheCheck) {
  QWidget w;
  QActionGroup* group = make_language_actions(&w);
  const QList<QAction*> actions = group->actions();
  // Fatal on a mismatch, because the loop below uses one index for both lists. The actions must
  // also come in the order of the table.
  ASSERT_EQ(actions.size(), LANGUAGES.size());
  for (int i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(actions[i]->text(), LANGUAGES[i].second);
    EXPECT_EQ(actions[i]->data().toString(), LANGUAGES[i].first);
    EXPECT_TRUE(actions[i]->isCheckable());
  }
  check_language_action(actions, "de");
  // Checks every action, so that the German one is checked and all the others are not.
  for (QAction* a : actions)
    EXPECT_EQ(a->isChecked(), a->data().toString() == "de");
  // The language names are no catalogue keys: a walk leaves them alone.
  EXPECT_EQ(translate_tree(&w, "en"), 0);
}
