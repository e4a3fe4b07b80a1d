// The window's actions: the builder, the two action tables, the tool actions and enabling.
#include "app/main_window.h"

#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QUndoStack>

namespace {

// Dynamic properties on every action: whether it needs an open document, and whether its
// feature is still missing from the build (then it stays disabled).
constexpr const char* NEEDS_DOC = "morvena_doc";
constexpr const char* PENDING = "morvena_pending";
// True on actions whose tooltip is their text plus the shortcut. update_actions and
// rebuild_tooltips read it to know which form of tooltip to write back.
constexpr const char* TIP_WITH_KEY = "morvena_tip_with_key";
// Set while the action's tooltip says that its feature is not available yet.
constexpr const char* PENDING_TIP = "morvena_pending_tip";

// NativeText spells the key as the platform does: on Windows, "Salva progetto" with Ctrl+S gives
// "Salva progetto  (Ctrl+S)".
QString tip_with_key(const QString& text, const QKeySequence& key) {
  return text + QStringLiteral("  (") + key.toString(QKeySequence::NativeText) +
         QStringLiteral(")");
}

// With an empty key nothing is set: the action gets no shortcut and no TIP_WITH_KEY, and Qt falls
// back to the action's text for the tooltip.
void set_shortcut_and_tip(QAction* a, const QString& text, const QKeySequence& key) {
  if (key.isEmpty())
    return;
  a->setShortcut(key);
  a->setToolTip(tip_with_key(text, key));
  a->setProperty(TIP_WITH_KEY, true);
}

} // namespace

// A null action, or one that never got the property, counts as not pending, because an invalid
// QVariant converts to false.
bool MainWindow::feature_pending(const QAction* a) { return a && a->property(PENDING).toBool(); }

// Builds an action with an icon kind, an optional short label and an optional check state. The
// window is the parent, so it owns the action, and update_actions can find it through
// findChildren. An empty handler is accepted: the action is then marked pending and its triggered
// signal stays unconnected.
QAction* MainWindow::make_action(const QString& text, const QString& kind, const QKeySequence& key,
                                 const QString& label, std::function<void()> handler, bool doc,
                                 bool checkable) {
  auto* a = new QAction(text, this);
  theme::mark_icon(a, kind);
  set_shortcut_and_tip(a, text, key);
  // Callers check some of these actions right after creation, which only has a visible effect on a
  // checkable action.
  a->setCheckable(checkable);
  // Without a label Qt derives the icon text from the full text, so iconText() still gives
  // update_actions something to name the action by.
  if (!label.isEmpty())
    a->setIconText(label);
  // Stored even when false: update_actions skips an action that lacks this property altogether, so
  // its presence also marks the actions managed here.
  a->setProperty(NEEDS_DOC, doc);
  a->setProperty(PENDING, !handler);
  if (handler)
    connect(a, &QAction::triggered, this, [handler] { handler(); });
  return a;
}

// The short form of make_action, without icon kind, label or check state. It must set the same two
// properties, or update_actions would leave the action alone.
QAction* MainWindow::plain_action(const QString& text, const QKeySequence& key,
                                  std::function<void()> handler, bool doc) {
  auto* a = new QAction(text, this);
  set_shortcut_and_tip(a, text, key);
  a->setProperty(NEEDS_DOC, doc);
  a->setProperty(PENDING, !handler);
  if (handler)
    connect(a, &QAction::triggered, this, [handler] { handler(); });
  return a;
}

void MainWindow::build_actions() {
  using K = QKeySequence;
  // A null handler marks a feature that is not in the build yet (the document lifecycle,
  // the project file, the document tools): its action stays disabled until the feature
  // puts its handler here.
  const std::function<void()> pending;
  // Wraps a page edit so that it runs through run_page_op. The function is captured by value
  // because the returned lambda lives on in the action's connection, long after build_actions has
  // returned.
  auto op = [this](std::function<void()> f) { return [this, f] { run_page_op(f); }; };

  actions_.open = make_action(
      "Apri…", "open", K("Ctrl+O"), "Apri", [this] { action_open(); }, false);
  actions_.save = make_action(
      "Salva progetto", "save", K("Ctrl+S"), "Salva", [this] { action_save(); }, true);
  actions_.save_as = make_action(
      "Salva progetto con nome…", "save", K("Ctrl+Shift+S"), {}, [this] { action_save_as(); },
      true);
  actions_.export_pdf = make_action(
      "Esporta PDF…", "export", K("Ctrl+E"), "Esporta", [this] { action_export(); }, true);
  actions_.undo = make_action(
      "Annulla", "undo", K("Ctrl+Z"), "Annulla", [this] { action_undo(); }, false);
  actions_.redo = make_action(
      "Ripristina", "redo", K("Ctrl+Y"), "Ripristina", [this] { action_redo(); }, false);
  // The numbers given to show_view are the view indexes: 0 is the organizer and 1 the editor, the
  // same values current_view() is compared with elsewhere.
  actions_.view_organizer = make_action(
      "Organizza pagine", "grid", K("Ctrl+1"), "Pagine", [this] { show_view(0); }, true, true);
  actions_.view_editor = make_action(
      "Modifica e compila", "edit", K("Ctrl+2"), "Compila", [this] { show_view(1); }, true, true);
  actions_.views = new QActionGroup(this);
  // Exclusive, so checking one view's action unchecks the other and exactly one shows as current.
  actions_.views->setExclusive(true);
  actions_.views->addAction(actions_.view_organizer);
  actions_.views->addAction(actions_.view_editor);
  // setChecked emits toggled but not triggered, so this marks the organizer as current without
  // calling show_view.
  actions_.view_organizer->setChecked(true);

  // The angle is a positive turn in both directions: a left turn is written as 270, three right
  // turns of 90, rather than as -90.
  actions_.rotate_left = make_action("Ruota a sinistra", "rotate_l", K("Ctrl+L"), "Ruota sx",
                                     op([this] { organizer_rotate_selected(270); }), true);
  actions_.rotate_right = make_action("Ruota a destra", "rotate_r", K("Ctrl+R"), "Ruota dx",
                                      op([this] { organizer_rotate_selected(90); }), true);
  // Delete reaches the grid only: in the editor the action is hidden (and so inactive) and
  // the key deletes the selected overlays.
  actions_.delete_pages = make_action("Elimina pagine", "trash", K(K::Delete), "Elimina",
                                      op([this] { organizer_delete_selected(); }), true);
  // The argument is a relative step: -1 for up, +1 for down. These handlers are connected
  // directly, without the op wrapper used for rotation and deletion.
  actions_.move_up = make_action(
      "Sposta pagine su", "up", K("Ctrl+Up"), "Su", [this] { organizer_move_selected(-1); }, true);
  actions_.move_down = make_action(
      "Sposta pagine giù", "down", K("Ctrl+Down"), "Giù", [this] { organizer_move_selected(+1); },
      true);
  actions_.move_to_start = make_action(
      "Sposta pagine all'inizio", "top", K("Ctrl+Shift+Up"), {},
      [this] { move_pages_to_edge(true); }, true);
  actions_.move_to_end = make_action(
      "Sposta pagine alla fine", "bottom", K("Ctrl+Shift+Down"), {},
      [this] { move_pages_to_edge(false); }, true);
  actions_.extract = make_action(
      "Estrai pagine…", "extract", {}, "Estrai", [this] { action_extract(); }, true);
  actions_.split = make_action(
      "Dividi documento…", "split", {}, "Dividi", [this] { action_split(); }, true);
  actions_.merge = make_action(
      "Unisci PDF…", "merge", {}, "Unisci", [this] { action_merge(); }, true);
  actions_.insert_image = make_action(
      "Inserisci immagine…", "image", {}, "Immagine", [this] { action_insert_image(); }, true);
  // The zoom actions pass false for doc, so they stay enabled while no document is open.
  actions_.zoom_in = make_action(
      "Ingrandisci (anche Ctrl+rotellina)", "zoom_in", K("Ctrl+="), "Zoom +",
      [this] { zoom_step(+1); }, false);
  actions_.zoom_out = make_action(
      "Riduci (anche Ctrl+rotellina)", "zoom_out", K("Ctrl+-"), "Zoom −", [this] { zoom_step(-1); },
      false);
  // Ctrl+1, the usual key for the actual size, shows the organizer here: Ctrl+Shift+1 keeps
  // the digit, and avoids Ctrl+Alt (AltGr on many keyboards) and Ctrl+Shift+0 (taken by
  // Windows' input-language switch).
  actions_.zoom_actual = plain_action(
      "Zoom 100% (dimensioni reali)", K("Ctrl+Shift+1"), [this] { zoom_actual_size(); }, false);
  actions_.zoom_fit = make_action(
      "Adatta alla finestra / zoom normale", "fit", K("Ctrl+0"), "Adatta", [this] { zoom_fit(); },
      false);
  // A relative step again, -1 back and +1 forward. These need a document, and Qt ignores the
  // shortcut of a disabled action, so the page keys do nothing here until one is open.
  actions_.previous_page = make_action(
      "Pagina precedente (PgSu o freccia ←)", "prev", K(Qt::Key_PageUp), "Indietro",
      [this] { editor_goto_relative(-1); }, true);
  actions_.next_page = make_action(
      "Pagina successiva (PgGiù o freccia →)", "next", K(Qt::Key_PageDown), "Avanti",
      [this] { editor_goto_relative(+1); }, true);
  actions_.compress = make_action(
      "Comprimi PDF…", "compress", {}, {}, [this] { action_compress(); }, true);
  actions_.protect = make_action(
      "Proteggi con password…", "lock", {}, {}, [this] { action_protect(); }, true);
  // Unlike protect, this one does not need an open document, so it can be used from an empty
  // window.
  actions_.unprotect = make_action(
      "Rimuovi password da un PDF…", "unlock", {}, {}, [this] { action_unprotect(); }, false);

  actions_.image_into_page = plain_action(
      "Aggiungi immagine nella pagina…", {}, [this] { action_image_in_page(); }, true);
  // A standard key resolves to the platform's first binding, Ctrl+F on Windows. Where a platform
  // has none the sequence is empty, and set_shortcut_and_tip then leaves the action without a key.
  actions_.find = plain_action(
      "Trova nel documento…", K(K::Find), [this] { action_find(); }, true);
  actions_.fill_form = plain_action(
      "Compila modulo (AcroForm)", {}, [this] { action_fill_form(); }, true);
  actions_.ocr = plain_action(
      "Riconosci testo (OCR)…", {}, [this] { action_ocr(); }, true);
  actions_.digital_sign = plain_action(
      "Firma digitale (PAdES)…", {}, [this] { action_digital_sign(); }, true);
  actions_.verify_signatures = plain_action(
      "Verifica firme digitali…", {}, [this] { action_verify_signatures(); }, true);
  actions_.compare = plain_action(
      "Confronta con un altro PDF…", {}, [this] { action_compare(); }, true);
  actions_.next_difference = plain_action(
      "Differenza successiva del confronto", K("F8"), [this] { action_next_difference(); }, true);
  actions_.clear_comparison = plain_action(
      "Rimuovi i riquadri del confronto", {}, [this] { action_clear_comparison(); }, true);
  actions_.page_numbers = plain_action(
      "Numeri di pagina…", {}, [this] { action_page_numbers(); }, true);
  actions_.watermark = plain_action(
      "Filigrana…", {}, [this] { action_watermark(); }, true);
  actions_.header_footer = plain_action(
      "Intestazione e piè di pagina…", {}, [this] { action_header_footer(); }, true);
  actions_.bates = plain_action(
      "Numerazione Bates…", {}, [this] { action_bates(); }, true);
  actions_.export_images = plain_action(
      "Esporta pagine come immagini…", {}, [this] { action_export_images(); }, true);
  actions_.print = plain_action(
      "Stampa…", K(K::Print), [this] { action_print(); }, true);
  // Goes through close(), so the window's close event is delivered and can still refuse, which
  // ending the application directly would bypass.
  actions_.quit = plain_action(
      "Esci", K("Alt+F4"), [this] { close(); }, false);
  actions_.about = plain_action(
      "Informazioni su Morvena", {}, [this] { action_about(); }, false);
  actions_.licenses = plain_action(
      "Licenze open source…", {}, [this] { action_licenses(); }, false);
  actions_.eula = plain_action(
      "Contratto di licenza (EULA)…", {}, [this] { action_eula(); }, false);

  // Their shortcuts must work in either view.
  addAction(actions_.find);
  // Being a child of the window is not enough: Qt matches a shortcut through the widgets its
  // action has been added to.
  addAction(actions_.print);

  // The list copies the pointers, so it has to be filled after the actions above have been
  // created.
  actions_.organizer = {actions_.rotate_left, actions_.rotate_right, actions_.move_up,
                        actions_.move_down,   actions_.delete_pages, actions_.extract,
                        actions_.split,       actions_.merge,        actions_.insert_image};
  build_tool_actions();
}

// Turns each table row into a checkable action in one exclusive group and files it under the
// tool's name. That name is the link between the parts: the handler passes it to choose_tool, and
// command_pending finds it again from the action.
void MainWindow::build_tool_actions() {
  struct Tool {
    // Key in actions_.tools, and the value given to choose_tool and tool_available. It must be
    // unique, or a later row would replace an earlier one in the map.
    const char* name;
    // Icon kind for make_action. It can differ from the name: "select" uses "cursor" and "sign"
    // uses "signature".
    const char* kind;
    // Full text, also used as the tooltip.
    const char* text;
    // Short icon text, which also names the tool in the tooltip of a pending one.
    const char* label;
  };
  // Texts and labels hold accents and symbols, so they are read as UTF-8 below; names and kinds
  // must stay plain ASCII, as they are read as Latin-1.
  static const Tool tools[] = {
      {"select", "cursor", "Seleziona (Esc)", "Seleziona"},
      {"textsel", "textsel", "Seleziona il testo del PDF (trascina, poi Ctrl+C)", "Sel. testo"},
      {"textedit", "textedit", "Modifica il testo esistente del PDF (stesso font)", "Mod. testo"},
      {"text", "text", "Casella di testo", "Testo"},
      {"comb", "comb", "Testo a caselle (per CF, IBAN…)", "Caselle"},
      {"check", "check", "Spunta ✓", "Spunta"},
      {"cross", "cross", "Croce ✗", "Croce"},
      {"dot", "dot", "Pallino ●", "Pallino"},
      {"highlight", "highlight", "Evidenziatore", "Evidenzia"},
      {"pen", "pen", "Penna a mano libera", "Penna"},
      {"sign", "signature", "Firma", "Firma"},
      {"campo_text", "campo_text", "Campo modulo: testo (trascina per dare la misura)", "C. testo"},
      {"campo_check", "campo_check", "Campo modulo: casella di spunta", "C. spunta"},
      {"campo_radio", "campo_radio", "Campo modulo: scelta singola (più scelte = un gruppo)",
       "C. scelta"},
      {"campo_choice", "campo_choice", "Campo modulo: elenco a tendina", "C. elenco"},
      {"campo_button", "campo_button", "Campo modulo: pulsante (azzera o stampa)", "C. pulsante"},
  };
  actions_.tool_group = new QActionGroup(this);
  actions_.tool_group->setExclusive(true);
  for (const Tool& t : tools) {
    const QString name = QString::fromLatin1(t.name);
    // No shortcut and no need for a document. The name is captured by value because the loop
    // variable is gone by the time the action is triggered.
    QAction* a = make_action(
        QString::fromUtf8(t.text), QString::fromLatin1(t.kind), {}, QString::fromUtf8(t.label),
        [this, name] { choose_tool(name); }, false, true);
    // The same form that update_actions restores for an action without TIP_WITH_KEY, so a tool
    // reads the same before and after a pending spell.
    a->setToolTip(a->text());
    actions_.tool_group->addAction(a);
    actions_.tools.insert(name, a);
    // Keeps the names in table order, so reordering the rows changes this list too.
    tool_names_ << name;
  }
  // The table must keep its "select" row: value() returns null for an unknown name. As with the
  // views, checking does not trigger, so choose_tool is not called here.
  actions_.tools.value(QStringLiteral("select"))->setChecked(true);
}

// Wider than feature_pending: it also covers tools, which have a handler but may lack support in
// the editor.
bool MainWindow::command_pending(const QAction* a) const {
  if (feature_pending(a))
    return true;
  // A tool is pending while the editor lacks the feature behind it.
  const QString tool = actions_.tools.key(const_cast<QAction*>(a));
  // key() searches the map by value and gives an empty string for an action that is not a tool, so
  // the editor is asked about real tools only.
  return !tool.isEmpty() && !editor_->tool_available(tool);
}

// Works out every managed action's state afresh from the document and the editor, so it can be
// repeated whenever either changes.
void MainWindow::update_actions() {
  const bool open = document_.is_open();
  for (QAction* a : findChildren<QAction*>()) {
    // findChildren also descends into menus and other children, hence the filter on actions that
    // the builders did not make.
    if (!a->property(NEEDS_DOC).isValid())
      continue; // menus' own actions, recent files, theme and language entries
    const bool pending = command_pending(a);
    // With no document open, "Salva" (doc true) is disabled while "Apri" (doc false) is enabled; a
    // pending action is disabled in both cases.
    a->setEnabled(!pending && (!a->property(NEEDS_DOC).toBool() || open));
    if (pending) {
      // Named by the short icon text: the pen tool gives "Penna — non ancora disponibile" before
      // translation.
      a->setToolTip(fill(::tr("{} — non ancora disponibile"), {a->iconText()}));
      a->setProperty(PENDING_TIP, true);
    } else if (a->property(PENDING_TIP).toBool()) {
      // The notice replaced the original tooltip, which is not saved, so it is rebuilt from the
      // current text and shortcut.
      a->setToolTip(a->property(TIP_WITH_KEY).toBool() ? tip_with_key(a->text(), a->shortcut())
                                                       : a->text());
      a->setProperty(PENDING_TIP, false);
    }
  }
  // Must come after the loop: undo and redo do not need a document, so the loop has just enabled
  // them, and this call sets them by what the stack can really do.
  update_undo_actions();
}

// Gives undo and redo their text, tooltip and state from the active stack. It does nothing while
// either action is null.
void MainWindow::update_undo_actions() {
  if (!actions_.undo || !actions_.redo)
    return;
  // Undo and redo act on the stack of the shown view and name its next step.
  const QUndoStack* stack = active_stack();
  // With no step the result is the bare command. Otherwise the template "Annulla {}" is translated
  // as a whole and then filled, so a step "Filigrana" gives "Annulla Filigrana"; both forms need
  // their own catalogue entry.
  const auto name = [](const QString& action, const QString& step) {
    return step.isEmpty() ? ::tr(action.toUtf8().constData())
                          : fill(::tr((action + QStringLiteral(" {}")).toUtf8().constData()),
                                 {translate_filled_text(step, language())});
  };
  const QString undo = name(QStringLiteral("Annulla"), stack->undoText());
  const QString redo = name(QStringLiteral("Ripristina"), stack->redoText());
  // Only the text changes. The short label was set explicitly by make_action, so it stays
  // "Annulla" however long the step's name is.
  actions_.undo->setText(undo);
  actions_.undo->setToolTip(tip_with_key(undo, actions_.undo->shortcut()));
  actions_.undo->setEnabled(stack->canUndo());
  actions_.redo->setText(redo);
  actions_.redo->setToolTip(tip_with_key(redo, actions_.redo->shortcut()));
  actions_.redo->setEnabled(stack->canRedo());
}

// Writes the tooltips with a key again after texts or shortcuts have changed. It also overwrites a
// pending notice, so update_actions has to run after it to put the notice back.
void MainWindow::rebuild_tooltips() {
  for (QAction* a : findChildren<QAction*>())
    if (a->property(TIP_WITH_KEY).toBool())
      a->setToolTip(tip_with_key(a->text(), a->shortcut()));
}
