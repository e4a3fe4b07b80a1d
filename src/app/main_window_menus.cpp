// The window's own actions (undo, redo, the views, quit, language and theme), the menus, the
// main toolbar, the features' toolbars and the status bar assembled from what every feature
// declares, the enabling of the commands, the language and the theme.
#include "app/main_window.h"
#include "app/shell/undo_order.h"
#include "app/window_geometry.h"

#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/i18n/widget_translation.h"
#include "ui/organizer/organizer.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>

namespace {

QString menu_title(MenuId id) {
  switch (id) {
  case MenuId::File:
    return QStringLiteral("&File");
  case MenuId::Edit:
    return QStringLiteral("&Modifica");
  case MenuId::View:
    return QStringLiteral("&Visualizza");
  case MenuId::Pages:
    return QStringLiteral("&Pagine");
  case MenuId::Tools:
    return QStringLiteral("&Strumenti");
  case MenuId::Help:
    return QStringLiteral("&?");
  }
  return {};
}

// Sorts by menu (menu entries only), then section, then order. The sort is stable, so entries with
// equal numbers keep the order they were gathered in: the window's own first, then the features'
// in registration order.
template <class Entry> void sort_entries(QList<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if constexpr (std::is_same_v<Entry, MenuEntry>)
      if (a.menu != b.menu)
        return a.menu < b.menu;
    return a.section != b.section ? a.section < b.section : a.order < b.order;
  });
}

} // namespace

// Must run before assemble(), which copies these action pointers into its entry lists.
void MainWindow::build_window_actions() {
  using K = QKeySequence;
  using feature_actions::make;
  actions_.undo = make(
      this, "Annulla", "undo", K("Ctrl+Z"), "Annulla", [this] { action_undo(); }, false);
  actions_.redo = make(
      this, "Ripristina", "redo", K("Ctrl+Y"), "Ripristina", [this] { action_redo(); }, false);
  actions_.view_organizer = make(
      this, "Organizza pagine", "grid", K("Ctrl+1"), "Pagine", [this] { show_view(kOrganizer); },
      true, true);
  actions_.view_editor = make(
      this, "Modifica e compila", "edit", K("Ctrl+2"), "Compila", [this] { show_view(kEditor); },
      true, true);
  auto* views = new QActionGroup(this);
  views->setExclusive(true);
  views->addAction(actions_.view_organizer);
  views->addAction(actions_.view_editor);
  // The checked view matches index 0, the organizer; the exclusive group then unchecks one view
  // when the other is checked.
  actions_.view_organizer->setChecked(true);
  // Quitting closes the window, so it passes through closeEvent like the title bar's button does.
  actions_.quit = make(
      this, "Esci", {}, K("Alt+F4"), {}, [this] { close(); }, false);
}

// Gathers the window's and the features' entries, sorts them, then fills menus, toolbars, status
// bar and language selector in turn. It only adds, so it runs once, after the actions are built
// and the features registered; a second run would double every menu and bar.
void MainWindow::assemble() {
  // The window's own entries.
  QList<MenuEntry> entries = {
      {MenuId::File, 90, 0, actions_.quit},       {MenuId::Edit, 0, 0, actions_.undo},
      {MenuId::Edit, 0, 1, actions_.redo},        {MenuId::View, 0, 0, actions_.view_organizer},
      {MenuId::View, 0, 1, actions_.view_editor},
  };
  auto* languages = new QMenu("Lingua", this);
  for (QAction* a : make_language_actions(this)->actions()) {
    const QString code = a->data().toString();
    languages->addAction(a);
    // Kept by code because the corner selector below shows these same actions, so both menus share
    // one check mark.
    actions_.languages.insert(code, a);
    // Connected to triggered, which setChecked() does not emit: switch_language() can update the
    // check marks without calling itself again.
    connect(a, &QAction::triggered, this, [this, code] { switch_language(code); });
  }
  auto* themes = new QMenu("Tema", this);
  auto* theme_group = new QActionGroup(this);
  theme_group->setExclusive(true);
  const QList<QPair<QString, QString>> theme_names = {{"scuro", "Scuro"}, {"chiaro", "Chiaro"}};
  for (const auto& [code, label] : theme_names) {
    QAction* a = themes->addAction(label);
    a->setCheckable(true);
    theme_group->addAction(a);
    actions_.themes.insert(code, a);
    // The code is copied into `c` because a structured binding cannot be captured directly in
    // C++17.
    connect(a, &QAction::triggered, this, [this, c = code] { switch_theme(c); });
  }
  // An entry with a submenu carries no action; the menu loop below looks at the submenu first.
  entries << MenuEntry{MenuId::Help, 0, 0, nullptr, languages}
          << MenuEntry{MenuId::Help, 0, 1, nullptr, themes};
  QList<ToolbarEntry> tools = {{20, 0, actions_.undo},
                               {20, 1, actions_.redo},
                               {30, 0, actions_.view_organizer},
                               {30, 1, actions_.view_editor}};
  for (FeatureController* f : controllers_) {
    entries << f->menu_entries();
    tools << f->toolbar_entries();
  }

  // The menus, each section after a separator.
  sort_entries(entries);
  for (MenuId id :
       {MenuId::File, MenuId::Edit, MenuId::View, MenuId::Pages, MenuId::Tools, MenuId::Help}) {
    QMenu* menu = menuBar()->addMenu(menu_title(id));
    // Empty until the menu's first entry, so no menu opens with a separator. Entries in sections
    // 0, 0 and 90 give one separator, before the third.
    std::optional<int> section;
    for (const MenuEntry& e : entries) {
      if (e.menu != id)
        continue;
      if (section && *section != e.section)
        menu->addSeparator();
      section = e.section;
      if (e.submenu)
        menu->addMenu(e.submenu);
      else
        menu->addAction(e.action);
    }
  }

  // The main toolbar, then each feature's toolbars on rows of their own.
  main_bar_ = new QToolBar("Principale", this);
  main_bar_->setObjectName(QStringLiteral("main_tb"));
  main_bar_->setMovable(false);
  main_bar_->setIconSize(QSize(TOOLBAR_ICON_PX, TOOLBAR_ICON_PX));
  main_bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  addToolBar(Qt::TopToolBarArea, main_bar_);
  sort_entries(tools);
  std::optional<int> section;
  // Taken from the first entry of each new section in sorted order and kept for the rest of it.
  // The bar's first section has no separator before it, so it is never tracked in
  // toolbar_sections_.
  bool owned = false; // the actions of the section go with its separator
  for (const ToolbarEntry& e : tools) {
    if (section && *section != e.section) {
      QAction* separator = main_bar_->addSeparator();
      owned = e.own_separator;
      if (owned)
        toolbar_sections_.append({separator});
    }
    section = e.section;
    main_bar_->addAction(e.action);
    // `owned` is true only after a list was appended for this section, so last() is that section's
    // list.
    if (owned)
      toolbar_sections_.last().append(e.action);
  }
  for (FeatureController* f : controllers_)
    for (QToolBar* bar : f->toolbars()) {
      addToolBarBreak();
      addToolBar(Qt::TopToolBarArea, bar);
    }
  // Permanent widgets sit at the right end of the status bar and are not hidden by temporary
  // messages.
  for (FeatureController* f : controllers_)
    for (QWidget* w : f->status_widgets())
      statusBar()->addPermanentWidget(w);

  // The language selector in the menu bar's corner.
  language_ = new QToolButton(menuBar());
  language_->setObjectName(QStringLiteral("languageSelector"));
  theme::mark_icon(language_, QStringLiteral("lingua"), 18);
  language_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  language_->setToolTip("Lingua");
  language_->setAutoRaise(true);
  language_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(language_);
  for (const auto& [code, name] : LANGUAGES)
    menu->addAction(actions_.languages.value(code));
  language_->setMenu(menu);
  // Shows the language in force at construction; later changes come through switch_language().
  language_->setText(language_name(language()));
  menuBar()->setCornerWidget(language_, Qt::TopRightCorner);
}

void MainWindow::restore_geometry() {
  // The window must open whole on a screen that exists: the first start fits the screen it
  // opens on, and a stored geometry from a larger or since removed screen is brought back.
  const QByteArray stored = settings_->value(QStringLiteral("geometry")).toByteArray();
  QScreen* primary = QGuiApplication::primaryScreen();
  // restoreGeometry() returns false for data it cannot read, and the window is then placed as on a
  // first start.
  if (!stored.isEmpty() && restoreGeometry(stored)) {
    // Only a normal window is clamped; a maximized or full-screen one keeps the state just
    // restored.
    if (primary && !isMaximized() && !isFullScreen()) {
      QList<QRect> screens;
      for (const QScreen* s : QGuiApplication::screens())
        screens.append(s->availableGeometry());
      setGeometry(clamp_to_screens(geometry(), screens, primary->availableGeometry()));
    }
  } else if (primary) {
    setGeometry(first_start_geometry(primary->availableGeometry()));
  }
  // 0 stands for no stored width, and the organizer then keeps its own.
  const int thumb_w = settings_->value(QStringLiteral("thumb_w"), 0).toInt();
  if (thumb_w != 0)
    organizer_->set_thumb_width(thumb_w);
}

// --- enabling -----------------------------------------------------------------------------

bool MainWindow::command_pending(const QAction* a) const {
  if (feature_actions::pending(a))
    return true;
  // A tool is pending while the editor lacks the feature behind it.
  const QString tool = feature_actions::tool_of(a);
  // An action that is no tool has an empty tool name and is never pending on this ground.
  return !tool.isEmpty() && !editor_->tool_available(tool);
}

void MainWindow::update_actions() {
  const bool open = document_.is_open();
  for (QAction* a : findChildren<QAction*>()) {
    if (!feature_actions::is_command(a))
      continue; // menus' own actions, recent files, theme and language entries
    const bool pending = command_pending(a);
    // With no document open, a command that needs one is disabled and one that does not stays
    // enabled; a pending command is disabled in both cases.
    feature_actions::apply_enabled(a, !pending && (!feature_actions::needs_doc(a) || open),
                                   pending);
  }
  // Runs after the loop so that the undo stacks, not the document, have the last word on undo and
  // redo.
  update_undo_actions();
}

void MainWindow::update_undo_actions() {
  // Nothing to name until build_window_actions() has made both actions.
  if (!actions_.undo || !actions_.redo)
    return;
  // Undo and redo name the step they act on, whichever stack holds it.
  const auto name = [](const QString& action, const QString& step) {
    // A step without a text gives the bare verb. Otherwise the key is the verb plus a placeholder,
    // "Annulla {}", looked up first and then filled with the step's text in the current language.
    return step.isEmpty() ? ::tr(action.toUtf8().constData())
                          : fill(::tr((action + QStringLiteral(" {}")).toUtf8().constData()),
                                 {translate_filled_text(step, language())});
  };
  const QUndoStack* undo_stack = undo_order_->undo_stack();
  const QUndoStack* redo_stack = undo_order_->redo_stack();
  const QString undo =
      name(QStringLiteral("Annulla"), undo_stack ? undo_stack->undoText() : QString());
  const QString redo =
      name(QStringLiteral("Ripristina"), redo_stack ? redo_stack->redoText() : QString());
  actions_.undo->setText(undo);
  actions_.undo->setToolTip(feature_actions::tip_with_key(undo, actions_.undo->shortcut()));
  // Enabled by the presence of a stack, not by the text, so a step with no name can still be
  // undone.
  actions_.undo->setEnabled(undo_stack != nullptr);
  actions_.redo->setText(redo);
  actions_.redo->setToolTip(feature_actions::tip_with_key(redo, actions_.redo->shortcut()));
  actions_.redo->setEnabled(redo_stack != nullptr);
}

void MainWindow::update_toolbar_separators() {
  for (const QList<QAction*>& section : toolbar_sections_) {
    // The search starts after the separator at index 0; counting it would keep a visible separator
    // shown for good. Each list begins with its separator, so begin() + 1 is valid.
    const bool shown = std::any_of(section.begin() + 1, section.end(),
                                   [](const QAction* a) { return a->isVisible(); });
    section.first()->setVisible(shown);
  }
}

void MainWindow::rebuild_tooltips() {
  // Tooltips not built from text and shortcut are left as they are.
  for (QAction* a : findChildren<QAction*>())
    if (feature_actions::tip_has_key(a))
      a->setToolTip(feature_actions::tip_with_key(a->text(), a->shortcut()));
}

// --- theme and language -------------------------------------------------------------------

void MainWindow::switch_theme(const QString& name) {
  // The name really applied, which differs from `name` when that is unknown; the check marks and
  // the stored setting use this one.
  const QString applied = theme::set_theme(name);
  if (auto* app = qobject_cast<QApplication*>(qApp))
    app->setStyleSheet(theme::qss());
  // A sheet set on the window itself would override the application's, so it is cleared.
  setStyleSheet(QString());
  theme::recolor_icons(this);
  // Other open top-level windows, such as dialogs, are not children reached through this window's
  // pass.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this)
      theme::recolor_icons(w);
  // The organizer grid's viewport and the editor's colours are repainted here.
  organizer_->update();
  editor_->apply_theme();
  for (FeatureController* f : controllers_)
    f->theme_applied();
  // Check marks are set here as well because the theme may change by a direct call, not only from
  // the menu.
  for (auto it = actions_.themes.cbegin(); it != actions_.themes.cend(); ++it)
    it.value()->setChecked(it.key() == applied);
  settings_->setValue(QStringLiteral("tema"), applied);
}

void MainWindow::switch_language(const QString& code) {
  // Comes first: the steps below read the new language or the texts it has translated.
  const LanguageSwitch outcome = apply_language(this, code);
  // Texts that are no widget property: the status message, the cards' tooltips.
  const QString status = statusBar()->currentMessage();
  // Shown again without a timeout, so the translated message stays until another replaces it.
  if (!status.isEmpty())
    statusBar()->showMessage(translate_filled_text(status, outcome.code));
  organizer_->retranslate();
  for (FeatureController* f : controllers_)
    f->retranslated();
  // Before update_actions(), which then writes the final tooltips of undo, redo and pending
  // commands over these plain ones.
  rebuild_tooltips();
  update_actions(); // texts made of several catalogue keys: undo, redo, pending commands
  check_language_action(actions_.languages.values(), outcome.code);
  language_->setText(outcome.name);
  // Language names differ in length, so the selector is resized first and the menu bar around it
  // after.
  language_->adjustSize();
  menuBar()->adjustSize();
  settings_->setValue(QStringLiteral("lingua"), outcome.code);
}
