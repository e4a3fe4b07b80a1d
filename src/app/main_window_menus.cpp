// Menus, toolbars, the tool property bar, the status bar and the language selector.
#include "app/main_window.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "ui/i18n/widget_translation.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

// Lays out the window's commands from QAction objects already held in actions_, so those must
// exist before any of these methods run. Menus, toolbars and status-bar buttons show the same
// action objects, so a change to an action's enabled or checked state appears in each place that
// shows it. Building the menus also registers the language and theme actions by code. The toolbar
// step reads the language ones back through the language selector, so menus come before toolbars.
// Widgets needed after construction are kept in bars_.
void MainWindow::build_menus() {
  QMenuBar* bar = menuBar();

  QMenu* m_file = bar->addMenu("&File");
  m_file->addAction(actions_.open);
  // The submenu starts with no entries; bars_.recent keeps it reachable for filling later.
  bars_.recent = m_file->addMenu("Apri recenti");
  m_file->addSeparator();
  m_file->addAction(actions_.save);
  m_file->addAction(actions_.save_as);
  m_file->addSeparator();
  m_file->addAction(actions_.export_pdf);
  m_file->addAction(actions_.export_images);
  m_file->addSeparator();
  m_file->addAction(actions_.print);
  m_file->addSeparator();
  m_file->addAction(actions_.quit);

  QMenu* m_edit = bar->addMenu("&Modifica");
  m_edit->addAction(actions_.undo);
  m_edit->addAction(actions_.redo);

  QMenu* m_view = bar->addMenu("&Visualizza");
  m_view->addAction(actions_.view_organizer);
  m_view->addAction(actions_.view_editor);
  m_view->addSeparator();
  m_view->addActions(
      {actions_.zoom_in, actions_.zoom_out, actions_.zoom_fit, actions_.zoom_actual});
  m_view->addSeparator();
  m_view->addActions({actions_.previous_page, actions_.next_page});

  QMenu* m_pages = bar->addMenu("&Pagine");
  m_pages->addActions({actions_.rotate_left, actions_.rotate_right, actions_.delete_pages});
  m_pages->addSeparator();
  m_pages->addActions(
      {actions_.move_up, actions_.move_down, actions_.move_to_start, actions_.move_to_end});
  m_pages->addSeparator();
  m_pages->addActions({actions_.merge, actions_.insert_image, actions_.extract, actions_.split});

  QMenu* m_tools = bar->addMenu("&Strumenti");
  m_tools->addAction(actions_.find);
  m_tools->addSeparator();
  m_tools->addActions({actions_.fill_form, actions_.ocr});
  m_tools->addSeparator();
  m_tools->addActions({actions_.digital_sign, actions_.verify_signatures, actions_.compare,
                       actions_.next_difference, actions_.clear_comparison});
  m_tools->addSeparator();
  m_tools->addAction(actions_.image_into_page);
  m_tools->addSeparator();
  m_tools->addActions(
      {actions_.page_numbers, actions_.watermark, actions_.header_footer, actions_.bates});
  m_tools->addSeparator();
  m_tools->addActions({actions_.compress, actions_.protect, actions_.unprotect});

  QMenu* m_help = bar->addMenu("&?");
  QMenu* m_lang = m_help->addMenu("Lingua");
  for (QAction* a : make_language_actions(this)->actions()) {
    const QString code = a->data().toString();
    m_lang->addAction(a);
    // build_language_selector looks these actions up by code, so a language not registered here
    // would get no entry in its menu.
    actions_.languages.insert(code, a);
    connect(a, &QAction::triggered, this, [this, code] { switch_language(code); });
  }
  QMenu* m_theme = m_help->addMenu("Tema");
  auto* theme_group = new QActionGroup(this);
  // Exclusive grouping lets one theme be ticked at a time. No theme is ticked here, so the initial
  // tick has to be set through actions_.themes.
  theme_group->setExclusive(true);
  const QList<QPair<QString, QString>> themes = {{"scuro", "Scuro"}, {"chiaro", "Chiaro"}};
  for (const auto& [code, label] : themes) {
    QAction* a = m_theme->addAction(label);
    a->setCheckable(true);
    theme_group->addAction(a);
    actions_.themes.insert(code, a);
    // The init-capture gives the lambda its own copy of the code, because the loop's structured
    // binding is gone by the time the action fires. triggered is emitted on activation but not by
    // setChecked, so ticking a theme from code does not switch it.
    connect(a, &QAction::triggered, this, [this, c = code] { switch_theme(c); });
  }
  m_help->addSeparator();
  m_help->addActions({actions_.about, actions_.licenses, actions_.eula});
}

// Puts a drop-down in the menu bar's corner that reuses the actions made for the Lingua submenu,
// so ticks and handlers are shared rather than duplicated. Requires actions_.languages to be
// filled.
void MainWindow::build_language_selector() {
  bars_.language = new QToolButton(menuBar());
  bars_.language->setObjectName(QStringLiteral("languageSelector"));
  theme::mark_icon(bars_.language, QStringLiteral("lingua"), 18);
  bars_.language->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bars_.language->setToolTip("Lingua");
  bars_.language->setAutoRaise(true);
  // A click opens the menu at once, as the button has no action of its own.
  bars_.language->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership, so parenting the menu to the button is what ties their
  // lifetimes.
  auto* menu = new QMenu(bars_.language);
  for (const auto& [code, name] : LANGUAGES)
    menu->addAction(actions_.languages.value(code));
  bars_.language->setMenu(menu);
  bars_.language->setText(language_name(language()));
  menuBar()->setCornerWidget(bars_.language, Qt::TopRightCorner);
}

// Builds three fixed rows: main commands, editing tools, tool properties. It then calls the two
// builders that depend on them.
void MainWindow::build_toolbars() {
  auto make_tb = [this](const QString& title, const QString& name, Qt::ToolButtonStyle style) {
    auto* tb = new QToolBar(title, this);
    // QMainWindow's saveState and restoreState identify toolbars by object name, so these names
    // should stay stable and unique.
    tb->setObjectName(name);
    tb->setMovable(false);
    tb->setIconSize(QSize(tool_size_px_, tool_size_px_));
    tb->setToolButtonStyle(style);
    addToolBar(Qt::TopToolBarArea, tb);
    return tb;
  };
  bars_.main = make_tb("Principale", "main_tb", Qt::ToolButtonTextUnderIcon);
  bars_.main->addActions({actions_.open, actions_.save, actions_.export_pdf});
  bars_.main->addSeparator();
  bars_.main->addActions({actions_.undo, actions_.redo});
  bars_.main->addSeparator();
  bars_.main->addActions({actions_.view_organizer, actions_.view_editor});
  // The separator belongs to the page commands: it hides with them in the editor view.
  bars_.organizer_separator = bars_.main->addSeparator();
  bars_.main->addActions(actions_.organizer);
  // The break starts a new row; without it the next toolbar would sit beside this one.
  addToolBarBreak();

  bars_.editor = make_tb("Strumenti di modifica", "editor_tb", Qt::ToolButtonTextUnderIcon);
  for (const QString& name : tool_names_) {
    // Buttons follow the order of tool_names_, and the separator falls just before this entry,
    // splitting the row in two groups.
    if (name == QLatin1String("campo_text"))
      bars_.editor->addSeparator();
    bars_.editor->addAction(actions_.tools.value(name));
  }
  addToolBarBreak();

  bars_.properties = make_tb("Proprietà dello strumento", "props_tb", Qt::ToolButtonTextBesideIcon);
  build_props_bar();
  build_language_selector();
}

// Fills the bar created by build_toolbars, which must exist first because it parents the widgets
// made here.
void MainWindow::build_props_bar() {
  bars_.font = new QComboBox(bars_.properties);
  for (const auto& [key, entry] : FONTS().rows())
    bars_.font->addItem(key);
  // An empty catalogue still leaves one selectable font.
  if (bars_.font->count() == 0)
    bars_.font->addItem(QStringLiteral("Helvetica"));
  // findText returns -1 when the default is not listed; the first item then stays current.
  const int def = bars_.font->findText(DEFAULT_FONT());
  if (def >= 0)
    bars_.font->setCurrentIndex(def);
  bars_.font->setToolTip("Carattere");
  bars_.font->setMaximumWidth(140);
  bars_.properties->addWidget(bars_.font);

  // Makes a point-valued field with one decimal. The step is Qt's default of 1, clamped to the
  // range: the stroke width goes from 1.6 down to 0.6, then stops at 0.3.
  auto spin = [this](double lo, double hi, double value, const QString& tip) {
    auto* s = new QDoubleSpinBox(bars_.properties);
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    s->setSuffix(QStringLiteral(" pt"));
    s->setToolTip(tip);
    return s;
  };
  bars_.size = spin(4, 96, 12, "Dimensione testo");
  bars_.properties->addWidget(bars_.size);

  bars_.color = new QAction("Colore", this);
  // Needs bars_.color to exist already, since it sets the icon on it; it also gives swatch_color_
  // its starting value.
  set_swatch_color(Qt::black);
  connect(bars_.color, &QAction::triggered, this, &MainWindow::choose_color);
  bars_.properties->addAction(bars_.color);

  bars_.properties->addSeparator();
  bars_.properties->addWidget(new QLabel(" Passo: ", bars_.properties));
  bars_.pitch = spin(4, 60, 14,
                     "Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» "
                     "(codice fiscale)");
  bars_.properties->addWidget(bars_.pitch);
  bars_.properties->addWidget(new QLabel(" Tratto: ", bars_.properties));
  bars_.width = spin(0.3, 12, 1.6, "Spessore del tratto di penna e spunte");
  bars_.properties->addWidget(bars_.width);
}

// Updates the stored colour and the icon together, so the swatch cannot show a colour other than
// the one held.
void MainWindow::set_swatch_color(const QColor& c) {
  // The swatch shows data (the overlay colour), not interface ink: it is not marked, so a
  // theme switch leaves it alone.
  swatch_color_ = c;
  bars_.color->setIcon(theme::icon(QStringLiteral("dot"), c));
}

void MainWindow::build_status_bar() {
  auto* holder = new QWidget(statusBar());
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // setDefaultAction makes the button take its icon, tooltip and enabled state from the action,
  // and trigger it on click.
  auto icon_button = [holder](QAction* a) {
    auto* b = new QToolButton(holder);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    return b;
  };
  row->addWidget(icon_button(actions_.zoom_out));
  row->addWidget(icon_button(actions_.zoom_in));
  row->addWidget(icon_button(actions_.zoom_fit));

  // Page navigation has its own container, so the whole group can be shown or hidden through one
  // pointer.
  bars_.page_nav = new QWidget(holder);
  auto* nav = new QHBoxLayout(bars_.page_nav);
  nav->setContentsMargins(12, 0, 0, 0);
  nav->setSpacing(4);
  nav->addWidget(icon_button(actions_.previous_page));
  nav->addWidget(new QLabel("Pagina", bars_.page_nav));
  bars_.page_spin = new QSpinBox(bars_.page_nav);
  // A placeholder range that pins the value to 1. It must be widened to the page count before
  // other pages can be entered.
  bars_.page_spin->setRange(1, 1);
  bars_.page_spin->setToolTip("Scrivi il numero di pagina e premi Invio");
  bars_.page_spin->setKeyboardTracking(false); // commit on Enter or on leaving the field
  nav->addWidget(bars_.page_spin);
  bars_.page_total = new QLabel("di –", bars_.page_nav);
  nav->addWidget(bars_.page_total);
  nav->addWidget(icon_button(actions_.next_page));
  row->addWidget(bars_.page_nav);
  // Permanent widgets sit at the right and are not covered by temporary showMessage texts.
  statusBar()->addPermanentWidget(holder);
}
