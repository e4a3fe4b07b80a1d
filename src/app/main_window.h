// The main window: the application's only one. It owns what a running instance shares (the
// document model, the render service, the overlay assets, the two undo stacks), stacks the
// page organizer and the page editor, and carries every command as an action.
//
// GUI thread only. Handlers catch their own failures; anything escaping reaches the global
// error report and the window stays usable.
#pragma once

#include "app/autosave.h"
#include "core/document/document.h"
#include "core/document/lifecycle_names.h"
#include "core/project/asset_map.h"

#include <QColor>
#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPrinter;
class QSettings;
class QSpinBox;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QUndoStack;
class CompareBoxes;
class EditorWidget;
class RenderService;
class OrganizerView;
class QThread;
class QTimer;
struct UpdateProgress;
class FormFill;
class ContentImages;

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Questions the lifecycle asks, replaceable by tests (and by an embedding that answers
  // them itself). Each answers an empty string / an empty list / nothing when the user
  // cancels.
  struct Dialogs {
    std::function<QString(QWidget*, const QString& title, const QString& dir,
                          const QString& filter)>
        open_file;
    std::function<QStringList(QWidget*, const QString& title, const QString& filter)> open_files;
    std::function<QString(QWidget*, const QString& title, const QString& proposal,
                          const QString& filter)>
        save_file;
    // The password of `filename`; `wrong` says that the one given last did not open it.
    std::function<std::optional<QString>(QWidget*, const QString& filename, bool wrong)> password;
    std::function<std::optional<int>(QWidget*, const QString& title, const QString& label,
                                     int value, int min, int max)>
        integer;
    std::function<QString(QWidget*, const QString& title)> folder;
    // Format ("PNG"/"JPEG") and resolution of "Esporta pagine come immagini…".
    std::function<std::optional<std::pair<QString, int>>(QWidget*)> image_options;
    // "Comprimi PDF": the chosen preset name.
    std::function<std::optional<QString>(QWidget*)> compress;
    // "Proteggi con password": the confirmed password and the two permissions.
    struct Protection {
      QString password;
      bool allow_print = true;
      bool allow_copy = true;
    };
    std::function<std::optional<Protection>(QWidget*)> protect;
    // "Riconosci testo (OCR)": the chosen Tesseract language string ("ita+eng", …).
    std::function<std::optional<QString>(QWidget*)> ocr_languages;
    // "Numeri di pagina", asked with the page count.
    struct Numbering {
      QString format;
      QString position;
      double size = 10;
      bool skip_first = false;
    };
    std::function<std::optional<Numbering>(QWidget*, int page_count)> page_numbers;
    // "Numerazione Bates": {prefix, suffix, start, digits, position}.
    std::function<std::optional<QVariantMap>(QWidget*)> bates;
    // "Intestazione e piè di pagina": the two bands ({left, center, right}; empty: none).
    struct Bands {
      QVariantMap header;
      QVariantMap footer;
    };
    std::function<std::optional<Bands>(QWidget*)> header_footer;
    // "Filigrana": the trimmed text, the opacity 0..1 and the two flags.
    struct Watermark {
      QString text;
      double opacity = 0.25;
      bool diagonal = true;
      bool on_top = false;
    };
    std::function<std::optional<Watermark>(QWidget*)> watermark;
    // "Firma digitale": the identity file ("" when none was chosen), its password, the
    // reason and location (possibly empty) and whether the box is drawn on the page shown.
    struct Signing {
      QString p12_path;
      QString password;
      QString reason;
      QString location;
      bool visible = false;
    };
    std::function<std::optional<Signing>(QWidget*)> digital_sign;
    // Whether to recover the work described by `question` (Yes) or throw it away (No).
    std::function<bool(QWidget*, const QString& question)> recover;
    // "Stampa…": the system's print dialog on `printer` (printer, copies, range) for a
    // document of `page_count` pages, offering the selected pages when `has_selection`.
    // Answers whether to print (the printer then holds the choices).
    std::function<bool(QWidget*, QPrinter& printer, int page_count, bool has_selection)> print;
  };
  Dialogs& dialogs() { return dialogs_; }

  // --- what the window shows --------------------------------------------------------------
  // The one document model of the run (its content is replaced, never the object).
  const PdfDocument& document() const { return document_; }
  // Whether there is work that a close would lose: either undo stack away from its clean
  // state, text being typed and not yet committed, or a change that no undo step records.
  bool is_dirty() const;
  // The project file the work was last saved to or opened from, if any.
  const std::optional<QString>& project_path() const { return project_path_; }
  // Index of the shown view (0 organizer, 1 editor).
  int current_view() const;
  // The stack that undo and redo act on: the page stack with the organizer, else the
  // overlay stack.
  QUndoStack* active_stack() const;
  // The colour shown by the colour swatch.
  QColor swatch_color() const { return swatch_color_; }
  // Whether the action's feature is not in the build yet (it then stays disabled).
  static bool feature_pending(const QAction* a);
  // Whether the command is not available yet: its feature_pending, or, for a tool, the
  // editor's feature behind it (such a command is disabled and its tooltip says so).
  bool command_pending(const QAction* a) const;

  // --- commands ---------------------------------------------------------------------------
  // Opens a PDF (asking for its password as long as it is needed) or a ".morvena" project.
  // Asks before discarding unsaved work. A failure shows "Impossibile aprire il file:\n{}"
  // and leaves the current document as it was.
  void open_path(const QString& path);
  // At start: offers the work that runs which did not end cleanly left in the recovery
  // folder, newest first ("Recuperare il lavoro non salvato di «{}» del {}?"). Yes opens it
  // as unsaved work (no project path) and stops; No removes it and asks about the next.
  void offer_recovery();
  // Shows the organizer (0) or the editor (1), with the toolbars and actions of that view.
  void show_view(int index);
  // Applies a theme (unknown names give "scuro") and stores it under "tema".
  void switch_theme(const QString& name);
  // Switches the interface language (an unknown code gives Italian), checks its actions,
  // shows its name on the selector and stores it under "lingua".
  void switch_language(const QString& code);
  void action_open();
  bool action_save();
  bool action_save_as();
  void action_merge();
  void action_insert_image();
  void action_extract();
  void action_split();
  void action_export();
  void action_export_images();
  // Asks the print dialog, then paints the baked pages onto the chosen printer on a worker
  // thread behind a progress dialog that can cancel; nothing is written to disk.
  void action_print();
  // The file tools: compress or protect the baked copy into a new file; unprotect a file
  // chosen on disk. None of them changes the open document.
  void action_compress();
  void action_protect();
  void action_unprotect();
  // Recognises the text of the pages without text (Tesseract, on worker threads) behind a
  // progress dialog that can cancel; the pages done become one undoable step.
  void action_ocr();
  // The page decorations: each asks its options and stamps every page as one undo step of
  // the page stack; nothing happens without a document or when the dialog is cancelled.
  void action_page_numbers();
  void action_bates();
  void action_header_footer();
  void action_watermark();
  // Digital signatures (main_window_signing.cpp): signs the baked copy into a new file with a
  // PKCS#12 identity (the working copy is not changed); lists and checks the signatures of
  // the file as it was opened.
  void action_digital_sign();
  void action_verify_signatures();
  void action_undo();
  void action_redo();
  void action_find();
  // "Confronta con un altro PDF…": the working copy without overlays against a chosen file,
  // off the GUI thread with progress and cancel; the differences become red boxes in the
  // editor. A failure shows "Confronto non riuscito:\n{}" and keeps the previous boxes.
  void action_compare();
  // Shows the next page with differences of the last comparison (round to the first).
  void action_next_difference();
  // Removes the boxes of the last comparison.
  void action_clear_comparison();
  // "Compila modulo (AcroForm)": to the editor, on the first fillable field of the
  // document's own form (an information box when it has none).
  void action_fill_form();
  // "Aggiungi immagine nella pagina…": a chosen picture into the shown page's own content, one
  // undo step; a warning when it fails.
  void action_image_in_page();
  void action_about();
  void action_licenses();
  void action_eula();
  // "Sposta pagine all'inizio"/"alla fine": in the organizer the selected pages, in the
  // editor the page shown (which stays shown). One undo step of the page stack.
  void move_pages_to_edge(bool to_start);
  void zoom_step(int step);
  void zoom_fit();
  // 100 %: one point per pixel in the editor, the default card size in the organizer.
  void zoom_actual_size();
  void choose_tool(const QString& name);

protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  // Unsaved work written to the recovery folder (main_window_recovery.cpp).
  std::unique_ptr<Autosave> autosave_;
  std::optional<Autosave::State> autosave_state();
  bool signatures_warned_ = false; // the signature warning was shown for this document
  friend struct MainWindowTestAccess;

  // Every command of the window as an action (built in main_window_actions.cpp).
  struct Actions {
    QAction *open = nullptr, *save = nullptr, *save_as = nullptr, *export_pdf = nullptr;
    QAction *undo = nullptr, *redo = nullptr, *view_organizer = nullptr, *view_editor = nullptr;
    QAction *rotate_left = nullptr, *rotate_right = nullptr, *delete_pages = nullptr;
    QAction *move_up = nullptr, *move_down = nullptr, *move_to_start = nullptr,
            *move_to_end = nullptr;
    QAction *extract = nullptr, *split = nullptr, *merge = nullptr, *insert_image = nullptr;
    QAction *zoom_in = nullptr, *zoom_out = nullptr, *zoom_fit = nullptr, *zoom_actual = nullptr;
    QAction *previous_page = nullptr, *next_page = nullptr;
    QAction *compress = nullptr, *protect = nullptr, *unprotect = nullptr;
    QAction *image_into_page = nullptr, *find = nullptr, *fill_form = nullptr, *ocr = nullptr;
    QAction *digital_sign = nullptr, *verify_signatures = nullptr, *compare = nullptr;
    QAction *next_difference = nullptr, *clear_comparison = nullptr;
    QAction *page_numbers = nullptr, *watermark = nullptr, *header_footer = nullptr;
    QAction *bates = nullptr, *export_images = nullptr, *print = nullptr;
    QAction *quit = nullptr, *about = nullptr, *licenses = nullptr, *eula = nullptr;
    QActionGroup* views = nullptr;
    QActionGroup* tool_group = nullptr;
    QMap<QString, QAction*> tools;     // tool name -> its checkable action
    QList<QAction*> organizer;         // the page commands of the organizer's toolbar
    QMap<QString, QAction*> themes;    // "scuro", "chiaro"
    QMap<QString, QAction*> languages; // language code -> action (menu and selector)
  };
  // The toolbars and the widgets on them (built in main_window_menus.cpp).
  struct Bars {
    QToolBar* main = nullptr;
    QToolBar* editor = nullptr;
    QToolBar* properties = nullptr;
    QAction* organizer_separator = nullptr; // before the organizer's actions on `main`
    QComboBox* font = nullptr;
    QDoubleSpinBox* size = nullptr;
    QDoubleSpinBox* pitch = nullptr;
    QDoubleSpinBox* width = nullptr;
    QAction* color = nullptr;
    QWidget* page_nav = nullptr;
    QSpinBox* page_spin = nullptr;
    QLabel* page_total = nullptr;
    QMenu* recent = nullptr;
    QToolButton* language = nullptr; // the language selector in the menu bar's corner
  };

  // --- the document lifecycle (main_window_lifecycle.cpp, main_window_export.cpp,
  // main_window_tools.cpp) ---------------------------------------------------------------
  // The window's model takes over the content of `fresh` (backend, pages, source name); the
  // generation continues; both undo stacks are emptied; the replaced backend is closed.
  void adopt_document(std::unique_ptr<PdfDocument> fresh);
  // A whole-document operation as one undoable step: runs `transform` on the document's
  // bytes and pushes a ReplaceDocCmd with the result (every page keeps its id and overlays).
  // A failure shows "{} non riuscita:\n{}" and changes nothing; answers whether it applied.
  bool apply_doc_op(const std::function<QByteArray(const QByteArray&)>& transform,
                    const QString& title);
  // The document with its overlays drawn in (fillable form mode), as bytes.
  QByteArray baked_tmp();
  void install_tool_dialogs();
  void install_decoration_dialogs();
  void install_signing_dialog();
  void install_print_dialog();
  void install_default_dialogs();
  // Runs a page operation after the editor has written back and released its page and the
  // overlay stack has been cleared. False when the user declined to change a signed
  // document (the operation did not run). What `op` throws propagates.
  bool run_page_op(const std::function<void()>& op);
  // Enables the "doc" actions exactly while a document is open; actions whose feature is
  // not built stay disabled.
  void update_actions();
  // Undo and redo: enabled when the active stack has a step, named after it.
  void update_undo_actions();
  // Records a change that no undo step holds (it stays until the next save or open).
  void mark_dirty();
  // The work is as saved: both stacks clean, no unrecorded change.
  void mark_clean();
  // Ends the editor's undo history (the view switch and page operations): edits it held that
  // differ from the saved state stay counted as unsaved.
  void end_overlay_history();
  void update_title();
  // True with an open document; otherwise the status message "Apri prima un documento".
  bool require_doc();
  // Before an output that breaks the document's digital signatures: tells the user once per
  // document (a warning box); false when the user cancels.
  bool accept_broken_signatures();
  // The words of proposed file names in the interface language.
  static FileNameWords file_words();
  // The status text of a written file, saying when it keeps the source's protection.
  QString written_note(const QString& text) const;
  bool confirm_discard();
  void remember_recent(const QString& path);
  void update_recent_menu();
  // Whether to go on adding form fields to a document that carries digital signatures.
  bool confirm_fields_on_signed();
  // How many digital signatures the current document carries: those of the file as it was
  // opened, or of the working copy when there is no source file. Throws when listing fails.
  int count_signatures();
  // The signature dialog's chosen image as PNG bytes, or nothing when cancelled.
  std::optional<QByteArray> ask_for_signature();

  // --- the document's own form (main_window_forms.cpp) ------------------------------------
  // Reads the form from the current bytes and hands the widget entries, by page, to the
  // editor's veils (none without a document or when the form cannot be read).
  void refresh_form_fields();
  // After an open: says in the status bar how many fields there are to fill, if any.
  void announce_form();
  // Writes one value into the document as a whole-document operation (one undo step).
  void write_form_field(const QString& name, const QVariant& value);
  // The widget entries of the current document by page index.
  QMap<int, QVariantList> form_widget_entries() const;

  // --- drops and the grid's menu (main_window_drop.cpp) -----------------------------------
  // Handles dropped or handed-over local files in order, by extension.
  void handle_dropped(const QStringList& paths);
  // Inserts PDFs and images one after another in the given order (each after the pages of
  // the one before, the first after the selection or at the end), then shows the organizer
  // with every inserted page selected. A file that cannot be read is named in one warning
  // box at the end and the others still go in. Needs an open document.
  void insert_files_in_order(const QStringList& paths);
  // The grid's context menu for a right click over the page `page_id` (empty: no page under
  // the cursor); nullptr without a document. The caller owns the menu.
  QMenu* build_grid_menu(const QString& page_id);
  void grid_context_menu(const QPoint& pos);

  // --- construction (main_window_actions.cpp, main_window_menus.cpp) ----------------------
  QAction* make_action(const QString& text, const QString& kind, const QKeySequence& key,
                       const QString& label, std::function<void()> handler, bool doc,
                       bool checkable = false);
  QAction* plain_action(const QString& text, const QKeySequence& key, std::function<void()> handler,
                        bool doc);
  void build_actions();
  void build_tool_actions();
  void build_menus();
  void build_toolbars();
  void build_props_bar();
  void build_status_bar();
  void build_language_selector();
  void connect_signals();
  // The editor's signals to the window (main_window_editor.cpp).
  void connect_editor();
  void restore_geometry();
  void choose_color();
  void set_swatch_color(const QColor& c);
  // Rebuilds "Text  (shortcut)" tooltips from the actions' current (translated) texts: the
  // tree walk translates texts, and a tooltip with a shortcut is no catalogue key.
  void rebuild_tooltips();

  // --- slots the views' signals reach -----------------------------------------------------
  void open_in_editor(const QString& page_id);
  void on_page_changed(int current, int total);
  void on_page_spin(int value);
  void on_signature_request(const QPointF& pos);
  void on_base_text_edited(const QString& page_id);
  // The style of the single selected overlay (keys "font_key", "font_size", "pitch",
  // "line_width", each present only when the item has it); empty for none or several.
  void sync_props_from_item(const QVariantMap& style);

  // Adapters to the views (main_window_views.cpp, main_window_editor.cpp): each says which
  // call of the organizer or editor it stands for.
  void editor_sync_and_release();
  void editor_sync(); // editor->sync_to_model(): the records are current, the pages stay
  void editor_commit_typing();
  bool editor_has_page() const;
  void editor_open_page(const QString& page_id);
  void editor_fit_page();
  void editor_zoom_by(double factor);
  void editor_zoom_to(double zoom);
  QString editor_shown_page() const; // current_page_id(): empty without a page
  void editor_goto_relative(int step);
  void editor_goto_page(int index);
  void editor_set_tool(const QString& name);
  void editor_apply_style(const QString& what, const QVariant& value);
  QColor editor_cur_color() const;
  void editor_place_signature(const QString& asset, const QPointF& pos);
  void editor_refresh_current_page();
  void editor_open_search();
  void organizer_refresh(); // organizer->refresh() keeping the selected pages
  void organizer_zoom_thumbs(int step);
  void organizer_reset_zoom();
  QList<int> organizer_selected_indices() const;
  QStringList organizer_selected_ids() const;
  void organizer_select_ids(const QStringList& ids); // refresh(ids)
  void organizer_select_only(const QString& page_id);
  void organizer_rotate_selected(int degrees);
  void organizer_delete_selected();
  void organizer_move_selected(int step);
  void organizer_move_selected_edge(bool to_start);
  void organizer_move_pages_to_edge(const QStringList& ids, bool to_start);
  void organizer_insert_file(const QString& path);
  void organizer_mark_stale(const QList<int>& indices);

  // --- automatic updates (main_window_updates.cpp) ---------------------------------------
  // With an update address: installs a staged update when the application quits, and starts
  // the background check and download 3000 ms from now.
  void schedule_update_check();
  // Starts the background thread and the 2000 ms poll.
  void start_update_check();
  // The poll: shows the notice once a version has been staged; stops after it, or silently
  // once the thread has ended without one.
  void poll_update();
  // Asks a background check still running to stop and waits for it briefly.
  void stop_update_check();

  // --- what the window owns ---------------------------------------------------------------
  PdfDocument document_;            // the one model of the run; its content is replaced
  RenderService* render_ = nullptr; // child of the window
  SharedAssetMap assets_ = std::make_shared<AssetMap>(); // shared with editor, project, export
  std::optional<QString> project_path_;
  bool dirty_ = false;                  // a change no undo stack records (see mark_dirty)
  QUndoStack* page_stack_ = nullptr;    // page and whole-document operations (organizer)
  QUndoStack* overlay_stack_ = nullptr; // overlay and content edits (editor)
  // The two views; the organizer_* and editor_* adapters are where the routing reaches them.
  OrganizerView* organizer_ = nullptr;
  EditorWidget* editor_ = nullptr;
  CompareBoxes* compare_boxes_ = nullptr;   // owned by the editor
  ContentImages* content_images_ = nullptr; // images of the page content (owned by the editor)
  FormFill* form_fill_ = nullptr;           // the editor's form filling (owned by the editor)
  QStackedWidget* views_ = nullptr;         // 0 organizer, 1 editor
  QSettings* settings_ = nullptr;
  Dialogs dialogs_;
  Actions actions_;
  Bars bars_;
  QStringList tool_names_; // the tool names in toolbar order
  bool signed_warning_shown_ = false;
  QColor swatch_color_ = Qt::black;
  int tool_size_px_ = 22;
  // Shared with the update thread, which records the staged folder and then the version.
  std::shared_ptr<UpdateProgress> update_progress_;
  QThread* update_thread_ = nullptr; // not owned by a parent: it may outlive the window
  QTimer* update_start_ = nullptr;   // the single shot 3000 ms after start, when scheduled
  QTimer* update_poll_ = nullptr;
};
