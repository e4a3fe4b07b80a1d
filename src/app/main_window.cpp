// Construction, theme and language, title and dirty flag, recent files, settings, closing.
#include "app/main_window.h"

#include "core/document/lifecycle_names.h"
#include "core/i18n/i18n.h"
#include "core/render/render_service.h"
#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"
#include "ui/i18n/widget_translation.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/page_list.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QUndoStack>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // 1. Window, style, drops.
  setWindowTitle(QStringLiteral("Morvena"));
  resize(1280, 860);
  theme::apply_style(qobject_cast<QApplication*>(qApp));
  setStyleSheet(theme::qss());
  setAcceptDrops(true);

  // 2. Model, render service, assets (members); no project, not dirty.
  render = new RenderService(this); // pointed at the model when a document is adopted

  // 3. Stacks and views.
  page_stack = new QUndoStack(this);
  overlay_stack = new QUndoStack(this);
  organizer = new OrganizerView(&docmodel, render, page_stack, this);
  organizer->setObjectName(QStringLiteral("organizer"));
  editor = new EditorWidget(&docmodel, render, overlay_stack, assets.get(), this);
  stacked = new QStackedWidget(this);
  stacked->addWidget(organizer);
  stacked->addWidget(editor);
  setCentralWidget(stacked);

  // 4. Actions, menus, toolbars, signals.
  install_default_dialogs();
  build_actions();
  build_menus();
  build_toolbars();
  build_status_bar();
  connect_signals();
  connect_editor();

  // 5. Settings, geometry, recent files, first view, enabling, greeting.
  settings = new QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena"), this);
  restore_geometry();
  update_recent_menu();
  show_view(0);
  update_actions();

  // 6. Stored theme, then stored language.
  switch_theme(settings->value(QStringLiteral("tema"), QStringLiteral("scuro")).toString());
  const QVariant stored = settings->value(QStringLiteral("lingua"));
  switch_language(stored.isValid() ? stored.toString() : system_language());
  // Shown once the language is in place: a status message is no widget text that the
  // language switch could rewrite.
  statusBar()->showMessage(::tr("Pronto — apri un PDF o trascinalo nella finestra"));

  // 7. Stop the render thread when the application quits.
  connect(qApp, &QCoreApplication::aboutToQuit, render, &RenderService::shutdown);
  // 8. The updater is not in the build: no update check is scheduled.
}

MainWindow::~MainWindow() {
  if (render)
    render->shutdown();
}

void MainWindow::connect_signals() {
  // The editor's own signals are connected in connect_editor (main_window_editor.cpp).
  connect(organizer, &OrganizerView::pageActivated, this, &MainWindow::open_in_editor);
  connect(organizer, &OrganizerView::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(organizer, &OrganizerView::filesDropped, this, &MainWindow::handle_dropped);
  connect(organizer, &OrganizerView::gridContextMenuRequested, this,
          &MainWindow::grid_context_menu);
  connect(page_spin, &QSpinBox::valueChanged, this, &MainWindow::on_page_spin);
  connect(page_stack, &QUndoStack::indexChanged, this, [this] { mark_dirty(); });
  connect(font_combo, &QComboBox::currentTextChanged, this,
          [this](const QString& key) { editor_apply_style(QStringLiteral("font"), key); });
  connect(size_spin, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { editor_apply_style(QStringLiteral("size"), v); });
  connect(pitch_spin, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { editor_apply_style(QStringLiteral("pitch"), v); });
  connect(width_spin, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { editor_apply_style(QStringLiteral("width"), v); });
}

void MainWindow::switch_theme(const QString& name) {
  const QString applied = theme::set_theme(name);
  if (auto* app = qobject_cast<QApplication*>(qApp))
    app->setStyleSheet(theme::qss());
  setStyleSheet(QString());
  theme::recolor_icons(this);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this)
      theme::recolor_icons(w);
  // The organizer grid's viewport and the editor's colours are repainted here once those
  // views are in place; the placeholders just repaint.
  organizer->update();
  editor->apply_theme();
  // The search bar floats over the view with its own style sheet.
  if (auto* search = editor->findChild<TextSearch*>(QString(), Qt::FindDirectChildrenOnly))
    search->apply_theme();
  for (auto it = theme_actions.cbegin(); it != theme_actions.cend(); ++it)
    it.value()->setChecked(it.key() == applied);
  settings->setValue(QStringLiteral("tema"), applied);
}

void MainWindow::switch_language(const QString& code) {
  const LanguageSwitch outcome = apply_language(this, code);
  rebuild_tooltips();
  check_language_action(lang_actions.values(), outcome.code);
  lang_btn->setText(outcome.name);
  lang_btn->adjustSize();
  menuBar()->adjustSize();
  settings->setValue(QStringLiteral("lingua"), outcome.code);
}

void MainWindow::mark_dirty() {
  if (dirty_)
    return;
  dirty_ = true;
  update_title();
}

void MainWindow::update_title() {
  update_actions();
  QString name;
  if (project_path)
    name = QFileInfo(*project_path).fileName();
  else if (!docmodel.source_name().isEmpty())
    name = QFileInfo(docmodel.source_name()).fileName();
  setWindowTitle(window_title(name, dirty_));
}

bool MainWindow::require_doc() {
  if (docmodel.is_open())
    return true;
  statusBar()->showMessage(::tr("Apri prima un documento"));
  return false;
}

void MainWindow::remember_recent(const QString& path) {
  settings->setValue(QStringLiteral("recent"),
                     push_recent(settings->value(QStringLiteral("recent")).toStringList(), path));
  update_recent_menu();
}

void MainWindow::update_recent_menu() {
  m_recent->clear();
  for (const QString& path : settings->value(QStringLiteral("recent")).toStringList()) {
    if (!QFileInfo::exists(path))
      continue;
    QAction* a = m_recent->addAction(QFileInfo(path).fileName());
    a->setToolTip(path);
    connect(a, &QAction::triggered, this, [this, path] { open_path(path); });
  }
}

void MainWindow::restore_geometry() {
  const QByteArray geometry = settings->value(QStringLiteral("geometry")).toByteArray();
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  const int thumb_w = settings->value(QStringLiteral("thumb_w"), 0).toInt();
  if (thumb_w != 0)
    organizer->set_thumb_width(thumb_w);
}

bool MainWindow::confirm_discard() {
  if (!dirty_ || !docmodel.is_open())
    return true;
  const auto answer =
      QMessageBox::question(this, ::tr("Modifiche non salvate"),
                            ::tr("Ci sono modifiche non salvate. Vuoi salvare il progetto?"),
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Discard)
    return true;
  if (answer == QMessageBox::Save)
    return action_save();
  return false;
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (!confirm_discard()) {
    e->ignore();
    return;
  }
  settings->setValue(QStringLiteral("geometry"), saveGeometry());
  settings->setValue(QStringLiteral("thumb_w"), organizer->thumb_width());
  render->shutdown();
  e->accept();
}
