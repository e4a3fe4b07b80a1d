/*
 * Turns searches into redaction marks, removes marks, applies them to the document and guards
 * output while some are still unapplied. Marks live in two forms, items in the editor and records
 * in the pages, and marks() syncs the first into the second before reading. Placing and clearing
 * go on the editor's undo stack through MarksCmd, while applying is a step of the page stack.
 * apply_marks remembers that step with the marks it took, and unapplied_marks compares against
 * this memory to tell may_output whether to ask.
 */
#include "app/features/redaction/redaction_controller.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/redaction/page_marks.h"
#include "ui/commands/item_ref.h"
#include "ui/editor/editor.h"
#include "ui/items/redaction_item.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

// Marks put on pages (or taken off them) as one step of the editor's stack: items of the
// editor, which owns them throughout (freeing those of far pages and building them again when
// the step needs them); a step whose editor is gone does nothing.
class MarksCmd : public QUndoCommand {
public:
  struct Placed {
    QString page_id;
    ItemRef item;
  };
  // `adding`: the items were attached already (the first redo does nothing); otherwise they
  // are taken off on redo.
  MarksCmd(EditorWidget* editor, QList<Placed> items, bool adding, const QString& text)
      : QUndoCommand(text), editor_(editor), items_(std::move(items)), adding_(adding) {}
  void redo() override {
    // Pushing a command runs redo at once. action_search has attached its items by then, so that
    // first call is skipped; action_clear relies on it to take the items off.
    if (first_ && adding_) {
      first_ = false;
      return;
    }
    first_ = false;
    put(adding_);
  }
  void undo() override { put(!adding_); }

private:
  void put(bool attached) {
    if (!editor_)
      return;
    // An item that can no longer be resolved is skipped; the rest of the step still runs.
    for (const Placed& p : items_)
      if (QGraphicsObject* item = p.item.get()) {
        if (attached)
          editor_->attach_item(p.page_id, item);
        else
          editor_->detach_item(p.page_id, item);
      }
  }
  QPointer<EditorWidget> editor_;
  QList<Placed> items_;
  bool adding_ = true;
  bool first_ = true;
};

} // namespace

RedactionController::RedactionController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  actions_.tool = command(
      "Redazione", {}, {}, {}, [this] { action_tool(); }, true);
  actions_.search = command(
      "Segna da una ricerca…", {}, {}, {}, [this] { action_search(); }, true);
  actions_.clear = command(
      "Togli i segni di redazione", {}, {}, {}, [this] { action_clear(); }, true);
  actions_.apply = command(
      "Applica la redazione…", {}, {}, {}, [this] { action_apply(); }, true);
}

QList<MenuEntry> RedactionController::menu_entries() const {
  return {{MenuId::Tools, 45, 0, actions_.tool},
          {MenuId::Tools, 45, 1, actions_.search},
          {MenuId::Tools, 45, 2, actions_.clear},
          {MenuId::Tools, 45, 3, actions_.apply}};
}

void RedactionController::action_tool() {
  if (!host().require_doc())
    return;
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  host().editor().set_tool(QStringLiteral("redaction"));
  host().show_status(::tr("Trascina un rettangolo sulle zone da oscurare"));
}

QList<redaction::Mark> RedactionController::marks() {
  host().sync_editor();
  return redaction::marks_in_pages(host().document().pages());
}

void RedactionController::action_search() {
  if (!host().require_doc())
    return;
  const std::optional<QList<redaction::SearchRule>> rules = dialogs_.search(host().window_widget());
  if (!rules)
    return;
  QList<redaction::SearchHit> hits;
  try {
    // Rules are checked first: a MorvenaError thrown here or by the search ends in the warning
    // below, before any mark is placed.
    redaction::check_rules(*rules);
    host().sync_editor();
    // Read here, in one process: the window runs other threads (rendering, fonts), and a
    // forked copy of it could wait on a lock one of them held at the fork.
    hits = redaction::search_hits(host().document().tobytes(), *rules, /*parts*/ 1);
  } catch (const MorvenaError& e) {
    QMessageBox::warning(host().window_widget(), ::tr("Segna da una ricerca"), e.message());
    return;
  }
  const QList<redaction::Mark> found = redaction::marks_of(hits);
  if (found.isEmpty()) {
    host().show_status(::tr("Nessun risultato da oscurare"));
    return;
  }
  EditorWidget& editor = host().editor();
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  const QList<PageModel>& pages = host().document().pages();
  // Remembered because opening pages below changes the page shown; an index out of range leaves it
  // empty and nothing is restored.
  const QString shown = editor.current_index() >= 0 && editor.current_index() < pages.size()
                            ? pages.at(editor.current_index()).id
                            : QString();
  // A page's overlays come to life in the editor when it is first shown: each page marked
  // is opened once, so that the marks join what it already holds.
  QSet<int> opened;
  QList<MarksCmd::Placed> placed;
  for (const redaction::Mark& m : found) {
    const QString id = pages.at(m.page).id;
    if (!opened.contains(m.page)) {
      editor.open_page(id);
      opened.insert(m.page);
    }
    auto* item = new RedactionMarkItem(m.rect.size());
    item->setPos(m.rect.topLeft());
    editor.attach_item(id, item);
    placed.append({id, ItemRef(item, editor.editor_scene())});
  }
  if (!shown.isEmpty())
    editor.open_page(shown);
  // The items are on their pages already, hence adding = true: the push changes nothing, and undo
  // takes all of them off together.
  editor.push_undo(std::make_unique<MarksCmd>(&editor, placed, true, ::tr("Segni di redazione")));
  host().show_status(
      fill(::tr_n("{} zona da oscurare segnata|{} zone da oscurare segnate", found.size()),
           {QString::number(found.size())}));
}

void RedactionController::action_clear() {
  if (!host().require_doc())
    return;
  EditorWidget& editor = host().editor();
  const QList<PageModel>& pages = host().document().pages();
  QList<MarksCmd::Placed> gone;
  // Only pages whose records hold a mark are opened, which builds their items. The items of every
  // page are still looked through, since the editor is not synced here and a fresh mark may have
  // no record yet.
  for (const PageModel& p : pages) {
    bool any = false;
    for (const QVariant& r : p.items)
      any = any || redaction::is_mark_record(r);
    if (any)
      editor.open_page(p.id);
    for (QGraphicsObject* item : editor.items_of(p.id))
      if (qobject_cast<RedactionMarkItem*>(item))
        gone.append({p.id, ItemRef(item, editor.editor_scene())});
  }
  if (gone.isEmpty())
    return;
  // The push itself detaches the marks; undo attaches them again.
  editor.push_undo(
      std::make_unique<MarksCmd>(&editor, gone, false, ::tr("Togli i segni di redazione")));
}

void RedactionController::action_apply() {
  if (!host().require_doc())
    return;
  const QList<redaction::Mark> list = marks();
  if (list.isEmpty()) {
    host().show_status(::tr("Nessuna zona da oscurare: segnala prima con lo strumento Redazione"));
    return;
  }
  apply_marks(list);
}

bool RedactionController::apply_marks(const QList<redaction::Mark>& list) {
  // The owner check, the options and the signature question all come before apply_doc_op, so a
  // refusal at any of them returns false with no page step made.
  if (!host().document().source_owner_matched()) {
    QMessageBox::warning(host().window_widget(), ::tr("Applica la redazione"),
                         ::tr("Il documento è protetto: per la redazione va aperto con la "
                              "password del proprietario."));
    return false;
  }
  const std::optional<redaction::Options> options =
      dialogs_.confirm_apply(host().window_widget(), list);
  if (!options)
    return false;
  if (!host().accept_broken_signatures())
    return false;
  if (!host().apply_doc_op(
          [&](const QByteArray& bytes) { return redaction::apply(bytes, list, *options).bytes; },
          ::tr("Redazione")))
    return false;
  // The step just made lies right below the stack's index: with index 3 it is command(2).
  const QUndoStack& stack = host().page_stack();
  applied_step_ = stack.index() > 0 ? stack.command(stack.index() - 1) : nullptr;
  applied_marks_.clear();
  const QList<PageModel>& pages = host().document().pages();
  // Page ids replace page numbers, so the memory still matches after pages are moved.
  for (const redaction::Mark& m : list)
    applied_marks_.append({pages.at(m.page).id, m.rect});
  return true;
}

QList<redaction::Mark> RedactionController::unapplied_marks() {
  QList<redaction::Mark> all = marks();
  const QUndoStack& stack = host().page_stack();
  bool still_done = false;
  // Only steps below the index are done. If the applying is command 4, it is found at index 5; one
  // undo makes the index 4, the loop stops at 3 and every mark counts as unapplied. The pointer is
  // only compared, not followed.
  for (int i = 0; applied_step_ && i < stack.index(); ++i)
    still_done = still_done || stack.command(i) == applied_step_;
  if (!still_done)
    return all;
  const QList<PageModel>& pages = host().document().pages();
  QList<redaction::Mark> out;
  // Page and rectangle must both match, so a mark moved or resized since then counts as unapplied.
  for (const redaction::Mark& m : all)
    if (!applied_marks_.contains(qMakePair(pages.at(m.page).id, m.rect)))
      out.append(m);
  return out;
}

bool RedactionController::may_output() {
  if (!host().document().is_open())
    return true;
  const QList<redaction::Mark> list = unapplied_marks();
  if (list.isEmpty())
    return true;
  // Refusing a question inside apply_marks also gives false, so the output stops just as with
  // Cancel.
  switch (dialogs_.before_output(host().window_widget(), int(list.size()))) {
  case UnappliedMarks::OutputWithout:
    return true;
  case UnappliedMarks::Apply:
    // Every mark goes in (those applied before are harmless to apply again): the marks are
    // then one set, applied by one step.
    return apply_marks(marks());
  case UnappliedMarks::Cancel:
    break;
  }
  return false;
}

void RedactionController::document_replaced() {
  // The remembered step and page ids belong to the document that is gone.
  applied_step_ = nullptr;
  applied_marks_.clear();
}
