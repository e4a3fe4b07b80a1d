// Menus, toolbars, the tool property bar, the status bar and the language selector.
#include "app/main_window.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"
#include "ui/i18n/widget_translation.h"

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

void MainWindow::build_menus() {
  QMenuBar* bar = menuBar();

  QMenu* m_file = bar->addMenu("&File");
  m_file->addAction(a_open);
  m_recent = m_file->addMenu("Apri recenti");
  m_file->addSeparator();
  m_file->addAction(a_save);
  m_file->addAction(a_save_as);
  m_file->addSeparator();
  m_file->addAction(a_export);
  m_file->addAction(a_export_imgs);
  m_file->addSeparator();
  m_file->addAction(a_print);
  m_file->addSeparator();
  m_file->addAction(a_quit);

  QMenu* m_edit = bar->addMenu("&Modifica");
  m_edit->addAction(a_undo);
  m_edit->addAction(a_redo);

  QMenu* m_view = bar->addMenu("&Visualizza");
  m_view->addAction(a_view_org);
  m_view->addAction(a_view_edit);
  m_view->addSeparator();
  m_view->addActions({a_zoom_in, a_zoom_out, a_zoom_fit});
  m_view->addSeparator();
  m_view->addActions({a_prev, a_next});

  QMenu* m_pages = bar->addMenu("&Pagine");
  m_pages->addActions({a_rot_l, a_rot_r, a_del_pages});
  m_pages->addSeparator();
  m_pages->addActions({a_mv_up, a_mv_down, a_mv_top, a_mv_bottom});
  m_pages->addSeparator();
  m_pages->addActions({a_merge, a_add_img, a_extract, a_split});

  QMenu* m_tools = bar->addMenu("&Strumenti");
  m_tools->addAction(a_find);
  m_tools->addSeparator();
  m_tools->addActions({a_form, a_ocr});
  m_tools->addSeparator();
  m_tools->addActions({a_dsign, a_verify, a_compare});
  m_tools->addSeparator();
  m_tools->addAction(a_image_into_page);
  m_tools->addSeparator();
  m_tools->addActions({a_numbers, a_watermark, a_headfoot, a_bates});
  m_tools->addSeparator();
  m_tools->addActions({a_compress, a_protect, a_unprotect});

  QMenu* m_help = bar->addMenu("&?");
  QMenu* m_lang = m_help->addMenu("Lingua");
  for (QAction* a : make_language_actions(this)->actions()) {
    const QString code = a->data().toString();
    m_lang->addAction(a);
    lang_actions.insert(code, a);
    connect(a, &QAction::triggered, this, [this, code] { switch_language(code); });
  }
  QMenu* m_theme = m_help->addMenu("Tema");
  auto* theme_group = new QActionGroup(this);
  theme_group->setExclusive(true);
  const QList<QPair<QString, QString>> themes = {{"scuro", "Scuro"}, {"chiaro", "Chiaro"}};
  for (const auto& [code, label] : themes) {
    QAction* a = m_theme->addAction(label);
    a->setCheckable(true);
    theme_group->addAction(a);
    theme_actions.insert(code, a);
    connect(a, &QAction::triggered, this, [this, c = code] { switch_theme(c); });
  }
  m_help->addSeparator();
  m_help->addActions({a_about, a_licenses, a_eula});
}

void MainWindow::build_language_selector() {
  lang_btn = new QToolButton(menuBar());
  lang_btn->setObjectName(QStringLiteral("languageSelector"));
  theme::mark_icon(lang_btn, QStringLiteral("lingua"), 18);
  lang_btn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  lang_btn->setToolTip("Lingua");
  lang_btn->setAutoRaise(true);
  lang_btn->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(lang_btn);
  for (const auto& [code, name] : LANGUAGES)
    menu->addAction(lang_actions.value(code));
  lang_btn->setMenu(menu);
  lang_btn->setText(language_name(language()));
  menuBar()->setCornerWidget(lang_btn, Qt::TopRightCorner);
}

void MainWindow::build_toolbars() {
  auto make_tb = [this](const QString& title, const QString& name, Qt::ToolButtonStyle style) {
    auto* tb = new QToolBar(title, this);
    tb->setObjectName(name);
    tb->setMovable(false);
    tb->setIconSize(QSize(tool_size_px_, tool_size_px_));
    tb->setToolButtonStyle(style);
    addToolBar(Qt::TopToolBarArea, tb);
    return tb;
  };
  main_tb = make_tb("Principale", "main_tb", Qt::ToolButtonTextUnderIcon);
  main_tb->addActions({a_open, a_save, a_export});
  main_tb->addSeparator();
  main_tb->addActions({a_undo, a_redo});
  main_tb->addSeparator();
  main_tb->addActions({a_view_org, a_view_edit});
  // The separator belongs to the page commands: it hides with them in the editor view.
  organizer_separator_ = main_tb->addSeparator();
  main_tb->addActions(org_actions);
  addToolBarBreak();

  editor_tb = make_tb("Strumenti di modifica", "editor_tb", Qt::ToolButtonTextUnderIcon);
  for (const QString& name : tool_names) {
    if (name == QLatin1String("campo_text"))
      editor_tb->addSeparator();
    editor_tb->addAction(tool_actions.value(name));
  }
  addToolBarBreak();

  props_tb = make_tb("Proprieta' dello strumento", "props_tb", Qt::ToolButtonTextBesideIcon);
  build_props_bar();
  build_language_selector();
}

void MainWindow::build_props_bar() {
  font_combo = new QComboBox(props_tb);
  for (const auto& [key, entry] : FONTS().rows())
    font_combo->addItem(key);
  if (font_combo->count() == 0)
    font_combo->addItem(QStringLiteral("Helvetica"));
  const int def = font_combo->findText(DEFAULT_FONT());
  if (def >= 0)
    font_combo->setCurrentIndex(def);
  font_combo->setToolTip("Carattere");
  font_combo->setMaximumWidth(140);
  props_tb->addWidget(font_combo);

  auto spin = [this](double lo, double hi, double value, const QString& tip) {
    auto* s = new QDoubleSpinBox(props_tb);
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    s->setSuffix(QStringLiteral(" pt"));
    s->setToolTip(tip);
    return s;
  };
  size_spin = spin(4, 96, 12, "Dimensione testo");
  props_tb->addWidget(size_spin);

  color_btn = new QAction("Colore", this);
  set_swatch_color(Qt::black);
  connect(color_btn, &QAction::triggered, this, &MainWindow::choose_color);
  props_tb->addAction(color_btn);

  props_tb->addSeparator();
  props_tb->addWidget(new QLabel(" Passo: ", props_tb));
  pitch_spin = spin(4, 60, 14,
                    "Passo caselle: larghezza di ogni casella\ndello strumento «Caselle» "
                    "(codice fiscale)");
  props_tb->addWidget(pitch_spin);
  props_tb->addWidget(new QLabel(" Tratto: ", props_tb));
  width_spin = spin(0.3, 12, 1.6, "Spessore del tratto di penna e spunte");
  props_tb->addWidget(width_spin);
}

void MainWindow::set_swatch_color(const QColor& c) {
  // The swatch shows data (the overlay colour), not interface ink: it is not marked, so a
  // theme switch leaves it alone.
  swatch_color_ = c;
  color_btn->setIcon(theme::icon(QStringLiteral("dot"), c));
}

void MainWindow::build_status_bar() {
  auto* holder = new QWidget(statusBar());
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  auto icon_button = [holder](QAction* a) {
    auto* b = new QToolButton(holder);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    return b;
  };
  row->addWidget(icon_button(a_zoom_out));
  row->addWidget(icon_button(a_zoom_in));
  row->addWidget(icon_button(a_zoom_fit));

  page_nav = new QWidget(holder);
  auto* nav = new QHBoxLayout(page_nav);
  nav->setContentsMargins(12, 0, 0, 0);
  nav->setSpacing(4);
  nav->addWidget(icon_button(a_prev));
  nav->addWidget(new QLabel("Pagina", page_nav));
  page_spin = new QSpinBox(page_nav);
  page_spin->setRange(1, 1);
  page_spin->setToolTip("Scrivi il numero di pagina e premi Invio");
  page_spin->setKeyboardTracking(false); // commit on Enter or on leaving the field
  nav->addWidget(page_spin);
  page_total = new QLabel("di –", page_nav);
  nav->addWidget(page_total);
  nav->addWidget(icon_button(a_next));
  row->addWidget(page_nav);
  statusBar()->addPermanentWidget(holder);
}
