// Construction and the feature list, the saved state and the title, the services the window
// offers its features (DocumentHost), drops and closing.
#include "app/main_window.h"

#include "app/features/compare/compare_controller.h"
#include "app/features/decorations/decorations_controller.h"
#include "app/features/editing/editing_controller.h"
#include "app/features/file_tools/file_tools_controller.h"
#include "app/features/forms/forms_controller.h"
#include "app/features/help/help_controller.h"
#include "app/features/lifecycle/lifecycle_controller.h"
#include "app/features/navigation/navigation_controller.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/pages/pages_controller.h"
#include "app/features/printing/printing_controller.h"
#include "app/features/recovery/recovery_controller.h"
#include "app/features/redaction/redaction_controller.h"
#include "app/features/search/search_controller.h"
#include "app/features/sidebar/sidebar_controller.h"
#include "app/features/signing/signing_controller.h"
#include "app/features/updates/updates_controller.h"
#include "app/shell/undo_order.h"
#include "app/user_message.h"
#include "app/window_geometry.h"
#include "core/document/doc_backend.h"
#include "core/document/lifecycle_names.h"
#include "core/export/bake.h"
#include "core/i18n/i18n.h"
#include "core/render/render_service.h"
#include "ui/commands/page_commands.h"
#include "ui/editor/editor.h"
#include "ui/organizer/organizer.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // 1. Window, style, drops.
  setWindowTitle(QStringLiteral("Morvena"));
  resize(PREFERRED_WINDOW_SIZE); // fitted to the screen by restore_geometry
  theme::apply_style(qobject_cast<QApplication*>(qApp));
  setStyleSheet(theme::qss());
  setAcceptDrops(true);
  settings_ = new QSettings(QStringLiteral("Morvena"), QStringLiteral("Morvena"), this);

  // 2. Render service, stacks and views.
  render_ = new RenderService(this); // pointed at the model when a document is adopted
  page_stack_ = new QUndoStack(this);
  overlay_stack_ = new QUndoStack(this);
  undo_order_ = new UndoOrder(page_stack_, overlay_stack_, this); // before the stacks' others
  organizer_ = new OrganizerView(&document_, render_, page_stack_, this);
  organizer_->setObjectName(QStringLiteral("organizer"));
  organizer_->set_assets(assets_); // image overlays on the thumbnails
  editor_ = new EditorWidget(&document_, render_, overlay_stack_, assets_.get(), this);
  views_ = new QStackedWidget(this);
  views_->addWidget(organizer_);
  views_->addWidget(editor_);
  setCentralWidget(views_);

  // 3. The features, then the menus, toolbars and status bar assembled from them.
  build_window_actions();
  register_features();
  assemble();
  connect_stacks();

  // 4. Geometry, first view, enabling.
  restore_geometry();
  show_view(kOrganizer);
  update_actions();

  // 5. Stored theme, then stored language.
  switch_theme(settings_->value(QStringLiteral("tema"), QStringLiteral("scuro")).toString());
  const QVariant stored = settings_->value(QStringLiteral("lingua"));
  switch_language(stored.isValid() ? stored.toString() : system_language());
  // Shown once the language is in place: a status message is no widget text that the
  // language switch could rewrite.
  statusBar()->showMessage(::tr("Pronto — apri un PDF o trascinalo nella finestra"));

  // 6. Stop the render thread when the application quits.
  connect(qApp, &QCoreApplication::aboutToQuit, render_, &RenderService::shutdown);
}

// Adding a feature: its folder under app/features/, and one line here. The order is the order
// of the hooks; the editor's in-page helpers chain in the order their features create them.
void MainWindow::register_features() {
  auto* pages = add<PagesController>();
  auto* forms = add<FormsController>();
  auto* lifecycle = add<LifecycleController>(*pages, *forms);
  add<NavigationController>();
  add<SearchController>();
  add<CompareController>();
  add<EditingController>();
  add<DecorationsController>();
  add<OcrController>();
  add<SigningController>();
  add<PrintingController>();
  add<FileToolsController>();
  add<RecoveryController>(*lifecycle);
  add<HelpController>();
  add<UpdatesController>();
  add<RedactionController>();
  add<SidebarController>(*pages);
}

MainWindow::~MainWindow() {
  // The features go first, while the views and stacks they listen to still exist (the update
  // check stops with its feature).
  const QList<FeatureController*> features = controllers_;
  controllers_.clear();
  for (auto it = features.crbegin(); it != features.crend(); ++it)
    delete *it;
  // The children (undo stacks, views, service) go in the base destructors, after this object
  // has stopped being a MainWindow: their last signals must not reach it.
  for (QObject* child : findChildren<QObject*>())
    child->disconnect(this);
  if (render_)
    render_->shutdown();
}

void MainWindow::connect_stacks() {
  connect(organizer_, &OrganizerView::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(editor_, &EditorWidget::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  // The dirty state follows the clean index of both stacks, so undoing back to the saved
  // state makes the work clean again.
  for (QUndoStack* stack : {page_stack_, overlay_stack_}) {
    connect(stack, &QUndoStack::cleanChanged, this, [this] { update_title(); });
    connect(stack, &QUndoStack::indexChanged, this, [this] {
      update_undo_actions();
      for (FeatureController* f : controllers_)
        f->work_changed();
    });
  }
  // Recorded edits reach the title through the overlay stack; this keeps it current while
  // text is typed, and unrecordedChange counts the edits no undo step holds.
  connect(editor_, &EditorWidget::documentModified, this, [this] { update_title(); });
  connect(editor_, &EditorWidget::unrecordedChange, this, [this] { mark_dirty(); });
}

// --- the saved state ---------------------------------------------------------------------

bool MainWindow::is_dirty() const {
  return dirty_ || !page_stack_->isClean() || !overlay_stack_->isClean() ||
         editor_->has_uncommitted_typing();
}

void MainWindow::mark_dirty() {
  for (FeatureController* f : controllers_)
    f->work_changed();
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

void MainWindow::release_editor() {
  editor_->sync_to_model();
  editor_->release_pages();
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
    for (FeatureController* f : controllers_)
      f->work_clean();
}

void MainWindow::adopt_document(std::unique_ptr<PdfDocument> fresh) {
  editor_->sync_to_model();
  editor_->release_pages();
  overlay_stack_->clear();
  page_stack_->clear();
  std::unique_ptr<DocBackend> replaced = document_.take_content_of(*fresh);
  if (replaced)
    replaced->close();
  render_->sync_document(&document_);
  organizer_->clear_cache();
  organizer_->refresh();
  signatures_warned_ = false;
  for (FeatureController* f : controllers_)
    f->document_replaced();
}

void MainWindow::announce_opened() {
  signatures_warned_ = false;
  for (FeatureController* f : controllers_)
    f->document_opened();
}

// --- services of the document commands ----------------------------------------------------

void MainWindow::show_status(const QString& text, int timeout_ms) {
  statusBar()->showMessage(text, timeout_ms);
}

bool MainWindow::require_doc() {
  if (document_.is_open())
    return true;
  statusBar()->showMessage(::tr("Apri prima un documento"));
  return false;
}

bool MainWindow::run_page_op(const std::function<void()>& op) {
  // A page or whole-document change breaks the document's digital signatures: asked once.
  if (!accept_broken_signatures())
    return false;
  release_editor();
  op();
  return true;
}

bool MainWindow::apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                              const QString& title) {
  const QByteArray before = document_.tobytes();
  try {
    const QByteArray after = transform(before);
    push_page_cmd(page_stack_, std::make_unique<ReplaceDocCmd>(organizer_, before, after, title));
  } catch (...) {
    QMessageBox::critical(
        this, ::tr("Errore"),
        fill(::tr("{} non riuscita:\n{}"), {title, user_message(std::current_exception())}));
    return false;
  }
  editor_->refresh_current_page();
  statusBar()->showMessage(fill(::tr("{}: fatto (annullabile con Ctrl+Z)"), {title}));
  return true;
}

void MainWindow::push_document_step(const QByteArray& before, const QByteArray& after,
                                    const QString& title) {
  push_page_cmd(page_stack_, std::make_unique<ReplaceDocCmd>(organizer_, before, after, title));
  editor_->refresh_current_page();
}

bool MainWindow::accept_broken_signatures() {
  if (document_.signature_count() <= 0 || signatures_warned_)
    return true;
  signatures_warned_ = true;
  return QMessageBox::warning(
             this, ::tr("Firme digitali"),
             ::tr("Questa operazione invaliderà le firme digitali del documento. Continuare?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool MainWindow::ready_for_output() {
  sync_editor();
  for (FeatureController* f : controllers_)
    if (!f->may_output())
      return false;
  return true;
}

void MainWindow::sync_editor() {
  // An open edit of the page's own text belongs to what is saved or exported: a toolbar
  // button takes no focus from it, so it is committed here.
  if (editor_->hooks().commit_inline_edit)
    editor_->hooks().commit_inline_edit();
  editor_->sync_to_model();
}

QByteArray MainWindow::baked_copy() {
  sync_editor();
  return ::baked_copy(document_, *assets_);
}

QString MainWindow::work_file() const {
  return project_path_ ? *project_path_ : document_.source_name();
}

QString MainWindow::written_note(const QString& text) const {
  return document_.source_encrypted() ? fill(::tr("{} (protetto come l'originale)"), {text}) : text;
}

// --- drops and closing --------------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasUrls())
    return;
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile())
      paths << url.toLocalFile();
  e->acceptProposedAction();
  for (FeatureController* f : controllers_)
    f->files_dropped(paths);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  for (FeatureController* f : controllers_)
    if (!f->may_close()) {
      e->ignore();
      return;
    }
  settings_->setValue(QStringLiteral("geometry"), saveGeometry());
  settings_->setValue(QStringLiteral("thumb_w"), organizer_->thumb_width());
  render_->shutdown();
  // Saved or knowingly discarded: nothing is left to recover.
  for (FeatureController* f : controllers_)
    f->work_clean();
  e->accept();
}
