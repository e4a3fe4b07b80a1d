// Construction, theme and language, title and dirty flag, recent files, settings, closing.
#include "app/main_window.h"
#include "app/window_geometry.h"

#include "core/document/lifecycle_names.h"
#include "core/i18n/i18n.h"
#include "core/render/render_service.h"
#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"
#include "ui/i18n/widget_translation.h"
#include "ui/organizer/organizer.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QUndoStack>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // 1. Window, style, drops.
  setWindowTitle(QStringLiteral("Morvena"));
  resize(PREFERRED_WINDOW_SIZE); // fitted to the screen by restore_geometry
  theme::apply_style(qobject_cast<QApplication*>(qApp));
  setStyleSheet(theme::qss());
  setAcceptDrops(true);

  // 2. Model, render service, assets (members); no project, not dirty.
  render_ = new RenderService(this); // pointed at the model when a document is adopted

  // 3. Stacks and views.
  page_stack_ = new QUndoStack(this);
  overlay_stack_ = new QUndoStack(this);
  organizer_ = new OrganizerView(&document_, render_, page_stack_, this);
  organizer_->setObjectName(QStringLiteral("organizer"));
  organizer_->set_assets(assets_); // image overlays on the thumbnails
  editor_ = new EditorWidget(&document_, render_, overlay_stack_, assets_.get(), this);
  views_ = new QStackedWidget(this);
  views_->addWidget(organizer_);
  views_->addWidget(editor_);
  setCentralWidget(views_);

  // Unsaved work goes to the recovery folder while it lasts.
  autosave_ = std::make_unique<Autosave>([this] { return autosave_state(); });

  // 4. Actions, menus, toolbars, signals.
  install_default_dialogs();
  build_actions();
  build_menus();
  build_toolbars();
  build_status_bar();
  connect_signals();
  connect_editor();

  // 5. Settings, geometry, recent files, first view, enabling, greeting.
  settings_ = new QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena"), this);
  restore_geometry();
  update_recent_menu();
  show_view(0);
  update_actions();

  // 6. Stored theme, then stored language.
  switch_theme(settings_->value(QStringLiteral("tema"), QStringLiteral("scuro")).toString());
  const QVariant stored = settings_->value(QStringLiteral("lingua"));
  switch_language(stored.isValid() ? stored.toString() : system_language());
  // Shown once the language is in place: a status message is no widget text that the
  // language switch could rewrite.
  statusBar()->showMessage(::tr("Pronto — apri un PDF o trascinalo nella finestra"));

  // 7. Stop the render thread when the application quits.
  connect(qApp, &QCoreApplication::aboutToQuit, render_, &RenderService::shutdown);
  // 8. With an update address: the exit hook and the check 3000 ms from now.
  schedule_update_check();
}

MainWindow::~MainWindow() {
  stop_update_check();
  form_fill_ = nullptr;
  // The children (undo stacks, views, service) go in the base destructors, after this
  // object has stopped being a MainWindow: their last signals must not reach it.
  for (QObject* child : findChildren<QObject*>())
    child->disconnect(this);
  if (render_)
    render_->shutdown();
}

void MainWindow::connect_signals() {
  // The editor's own signals are connected in connect_editor (main_window_editor.cpp).
  connect(organizer_, &OrganizerView::pageActivated, this, &MainWindow::open_in_editor);
  connect(organizer_, &OrganizerView::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(organizer_, &OrganizerView::filesDropped, this, &MainWindow::handle_dropped);
  connect(organizer_, &OrganizerView::gridContextMenuRequested, this,
          &MainWindow::grid_context_menu);
  connect(bars_.page_spin, &QSpinBox::valueChanged, this, &MainWindow::on_page_spin);
  // The dirty state follows the clean index of both stacks, so undoing back to the saved
  // state makes the work clean again.
  connect(page_stack_, &QUndoStack::cleanChanged, this, [this] { update_title(); });
  connect(overlay_stack_, &QUndoStack::cleanChanged, this, [this] { update_title(); });
  connect(page_stack_, &QUndoStack::indexChanged, this, [this] {
    update_undo_actions();
    autosave_->note_change();
  });
  connect(overlay_stack_, &QUndoStack::indexChanged, this, [this] {
    update_undo_actions();
    autosave_->note_change();
  });
  connect(bars_.font, &QComboBox::currentTextChanged, this,
          [this](const QString& key) { editor_apply_style(QStringLiteral("font"), key); });
  connect(bars_.size, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { editor_apply_style(QStringLiteral("size"), v); });
  connect(bars_.pitch, &QDoubleSpinBox::valueChanged, this,
          [this](double v) { editor_apply_style(QStringLiteral("pitch"), v); });
  connect(bars_.width, &QDoubleSpinBox::valueChanged, this,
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
  organizer_->update();
  editor_->apply_theme();
  // The search bar floats over the view with its own style sheet.
  if (auto* search = editor_->findChild<TextSearch*>(QString(), Qt::FindDirectChildrenOnly))
    search->apply_theme();
  for (auto it = actions_.themes.cbegin(); it != actions_.themes.cend(); ++it)
    it.value()->setChecked(it.key() == applied);
  settings_->setValue(QStringLiteral("tema"), applied);
}

void MainWindow::switch_language(const QString& code) {
  const LanguageSwitch outcome = apply_language(this, code);
  // Texts that are no widget property: the status message, the cards' tooltips.
  const QString status = statusBar()->currentMessage();
  if (!status.isEmpty())
    statusBar()->showMessage(translate_filled_text(status, outcome.code));
  organizer_->retranslate();
  rebuild_tooltips();
  update_actions(); // texts made of several catalogue keys: undo, redo, pending commands
  check_language_action(actions_.languages.values(), outcome.code);
  bars_.language->setText(outcome.name);
  bars_.language->adjustSize();
  menuBar()->adjustSize();
  settings_->setValue(QStringLiteral("lingua"), outcome.code);
}

bool MainWindow::is_dirty() const {
  return dirty_ || !page_stack_->isClean() || !overlay_stack_->isClean() ||
         editor_->has_uncommitted_typing();
}

void MainWindow::mark_dirty() {
  autosave_->note_change();
  if (dirty_)
    return;
  dirty_ = true;
  update_title();
}

void MainWindow::mark_clean() {
  dirty_ = false;
  page_stack_->setClean();
  overlay_stack_->setClean();
  update_title();
}

void MainWindow::end_overlay_history() {
  if (!overlay_stack_->isClean())
    dirty_ = true;
  overlay_stack_->clear();
}

void MainWindow::update_title() {
  update_actions();
  QString name;
  if (project_path_)
    name = QFileInfo(*project_path_).fileName();
  else if (!document_.source_name().isEmpty())
    name = QFileInfo(document_.source_name()).fileName();
  const bool dirty = is_dirty();
  setWindowTitle(window_title(name, dirty));
  if (!dirty)
    autosave_->work_clean();
}

bool MainWindow::require_doc() {
  if (document_.is_open())
    return true;
  statusBar()->showMessage(::tr("Apri prima un documento"));
  return false;
}

void MainWindow::remember_recent(const QString& path) {
  settings_->setValue(QStringLiteral("recent"),
                      push_recent(settings_->value(QStringLiteral("recent")).toStringList(), path));
  update_recent_menu();
}

void MainWindow::update_recent_menu() {
  bars_.recent->clear();
  for (const QString& path : settings_->value(QStringLiteral("recent")).toStringList()) {
    if (!QFileInfo::exists(path))
      continue;
    QAction* a = bars_.recent->addAction(QFileInfo(path).fileName());
    a->setToolTip(path);
    connect(a, &QAction::triggered, this, [this, path] { open_path(path); });
  }
}

void MainWindow::restore_geometry() {
  // The window must open whole on a screen that exists: the first start fits the screen it
  // opens on, and a stored geometry from a larger or since removed screen is brought back.
  const QByteArray stored = settings_->value(QStringLiteral("geometry")).toByteArray();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!stored.isEmpty() && restoreGeometry(stored)) {
    if (primary && !isMaximized() && !isFullScreen()) {
      QList<QRect> screens;
      for (const QScreen* s : QGuiApplication::screens())
        screens.append(s->availableGeometry());
      setGeometry(clamp_to_screens(geometry(), screens, primary->availableGeometry()));
    }
  } else if (primary) {
    setGeometry(first_start_geometry(primary->availableGeometry()));
  }
  const int thumb_w = settings_->value(QStringLiteral("thumb_w"), 0).toInt();
  if (thumb_w != 0)
    organizer_->set_thumb_width(thumb_w);
}

bool MainWindow::confirm_discard() {
  if (!is_dirty() || !document_.is_open())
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
  settings_->setValue(QStringLiteral("geometry"), saveGeometry());
  settings_->setValue(QStringLiteral("thumb_w"), organizer_->thumb_width());
  render_->shutdown();
  // Saved or knowingly discarded: nothing is left to recover.
  autosave_->work_clean();
  e->accept();
}
