#include "app/features/redaction/redaction_controller.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "ui/commands/item_ref.h"
#include "ui/editor/editor.h"
#include "ui/items/redaction_item.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>

namespace {

bool is_mark(const QVariant& record) {
  return record.toMap().value(QStringLiteral("type")).toString() == QLatin1String("redaction");
}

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
  QList<redaction::Mark> out;
  const QList<PageModel>& pages = host().document().pages();
  for (int i = 0; i < pages.size(); ++i)
    for (const QVariant& record : pages.at(i).items) {
      if (!is_mark(record))
        continue;
      const QVariantList r = record.toMap().value(QStringLiteral("rect")).toList();
      if (r.size() == 4)
        out.append({i, QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble())
                           .normalized()});
    }
  return out;
}

void RedactionController::action_search() {
  if (!host().require_doc())
    return;
  const std::optional<QList<redaction::SearchRule>> rules = dialogs_.search(host().window_widget());
  if (!rules)
    return;
  QList<redaction::SearchHit> hits;
  try {
    redaction::check_rules(*rules);
    host().sync_editor();
    hits = redaction::search_hits(host().document().tobytes(), *rules);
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
  for (const PageModel& p : pages) {
    bool any = false;
    for (const QVariant& r : p.items)
      any = any || is_mark(r);
    if (any)
      editor.open_page(p.id);
    for (QGraphicsObject* item : editor.items_of(p.id))
      if (qobject_cast<RedactionMarkItem*>(item))
        gone.append({p.id, ItemRef(item, editor.editor_scene())});
  }
  if (gone.isEmpty())
    return;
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
  if (!host().document().source_owner_matched()) {
    QMessageBox::warning(host().window_widget(), ::tr("Applica la redazione"),
                         ::tr("Il documento è protetto: per la redazione va aperto con la "
                              "password del proprietario."));
    return;
  }
  const std::optional<redaction::Options> options =
      dialogs_.confirm_apply(host().window_widget(), list);
  if (!options)
    return;
  if (!host().accept_broken_signatures())
    return;
  host().apply_doc_op(
      [&](const QByteArray& bytes) { return redaction::apply(bytes, list, *options).bytes; },
      ::tr("Redazione"));
}
