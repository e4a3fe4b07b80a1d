// The main window: the application's only one, a shell. It owns what a running instance shares
// (the document model, the render service, the overlay assets, the two undo stacks), stacks the
// page organizer and the page editor, routes undo and redo to the shown view, keeps the title
// and the saved state, and assembles its menus, toolbars and status bar from what its features
// declare. Every document command lives in a feature (app/features/), which sees the window
// only as a DocumentHost.
//
// GUI thread only. Handlers catch their own failures; anything escaping reaches the global
// error report and the window stays usable.
#pragma once

#include "app/shell/document_host.h"
#include "app/shell/feature_controller.h"
#include "core/document/document.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <stdexcept>

class QAction;
class QStackedWidget;
class QToolBar;
class QToolButton;
class RenderService;
class UndoOrder;

class MainWindow : public QMainWindow, public DocumentHost {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The feature controllers in the order they were registered (the order of their hooks).
  const QList<FeatureController*>& controllers() const { return controllers_; }
  // The controller of type T; throws std::logic_error when the window has none.
  template <class T> T& controller() const {
    for (FeatureController* f : controllers_)
      if (auto* t = qobject_cast<T*>(f))
        return *t;
    throw std::logic_error("no such feature in the window");
  }

  // DocumentHost (see there).
  const PdfDocument& document() const { return document_; }
  bool is_dirty() const override;
  const std::optional<QString>& project_path() const override { return project_path_; }
  int current_view() const override;
  void show_view(int index) override;
  PdfDocument& document() override { return document_; }
  AssetMap& assets() override { return *assets_; }
  OrganizerView& organizer() override { return *organizer_; }
  EditorWidget& editor() override { return *editor_; }
  QUndoStack& page_stack() override { return *page_stack_; }
  QWidget* window_widget() override { return this; }
  QSettings& settings() override { return *settings_; }
  void show_status(const QString& text, int timeout_ms) override;
  void adopt_document(std::unique_ptr<PdfDocument> fresh) override;
  void set_project_path(const std::optional<QString>& path) override { project_path_ = path; }
  void mark_dirty() override;
  void mark_clean() override;
  void update_title() override;
  void announce_opened() override;
  bool require_doc() override;
  bool run_page_op(const std::function<void()>& op) override;
  bool apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                    const QString& title) override;
  void push_document_step(const QByteArray& before, const QByteArray& after,
                          const QString& title) override;
  bool accept_broken_signatures() override;
  bool ready_for_output() override;
  void sync_editor() override;
  QByteArray baked_copy() override;
  QString written_note(const QString& text) const override;
  QString work_file() const override;

  // The stack that undo acts on: the one holding the most recent step, in either view.
  QUndoStack* active_stack() const;
  // Whether the command is not available yet: its feature is not built, or, for a tool, the
  // editor's feature behind it is missing (such a command is disabled and its tooltip says so).
  bool command_pending(const QAction* a) const;
  // Applies a theme (unknown names give "scuro") and stores it under "tema".
  void switch_theme(const QString& name);
  // Switches the interface language (an unknown code gives Italian), checks its actions, shows
  // its name on the selector and stores it under "lingua".
  void switch_language(const QString& code);
  // Undo and redo the user's last step (or last undone one), whichever stack holds it.
  void action_undo();
  void action_redo();

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  friend struct MainWindowTestAccess;

  // The features, one line each (main_window.cpp).
  void register_features();
  template <class T, class... Args> T* add(Args&&... args) {
    auto* f = new T(static_cast<DocumentHost&>(*this), std::forward<Args>(args)..., this);
    controllers_.append(f);
    return f;
  }
  // Construction (main_window_menus.cpp): the window's own actions, then the menus, toolbars
  // and status bar assembled from them and the features' entries.
  void build_window_actions();
  void assemble();
  void connect_stacks();
  void restore_geometry();
  // Enables the commands that need a document exactly while one is open (pending ones stay
  // disabled), and names undo and redo after the active stack's steps.
  void update_actions();
  void update_undo_actions();
  // The editor writes its items back and lets its pages go, and its undo history ends (edits it
  // held that differ from the saved state stay counted as unsaved).
  void release_editor();
  // A section separator of the main toolbar shows only while one of its actions does.
  void update_toolbar_separators();
  // Undoes (or redoes) the next step of `stack`, keeping the editor's page shown.
  void step(QUndoStack* stack, bool undo);
  // Rebuilds "Text  (shortcut)" tooltips from the actions' current (translated) texts.
  void rebuild_tooltips();

  PdfDocument document_;            // the one model of the run; its content is replaced
  RenderService* render_ = nullptr; // child of the window
  SharedAssetMap assets_ = std::make_shared<AssetMap>(); // shared with editor, project, export
  std::optional<QString> project_path_;
  bool dirty_ = false;                  // a change no undo stack records (see mark_dirty)
  bool signatures_warned_ = false;      // the signature warning was shown for this document
  QUndoStack* page_stack_ = nullptr;    // page and whole-document operations (organizer)
  QUndoStack* overlay_stack_ = nullptr; // overlay and content edits (editor)
  UndoOrder* undo_order_ = nullptr;     // which stack holds the last step
  OrganizerView* organizer_ = nullptr;
  EditorWidget* editor_ = nullptr;
  QStackedWidget* views_ = nullptr; // 0 organizer, 1 editor
  QSettings* settings_ = nullptr;
  QList<FeatureController*> controllers_;
  // The window's own actions and bars.
  struct Actions {
    QAction *undo = nullptr, *redo = nullptr, *view_organizer = nullptr, *view_editor = nullptr;
    QAction* quit = nullptr;
    QMap<QString, QAction*> themes;    // "scuro", "chiaro"
    QMap<QString, QAction*> languages; // language code -> action (menu and selector)
  } actions_;
  QToolBar* main_bar_ = nullptr;
  QToolButton* language_ = nullptr;         // the language selector in the menu bar's corner
  QList<QList<QAction*>> toolbar_sections_; // sections that own their separator, with it first
};
