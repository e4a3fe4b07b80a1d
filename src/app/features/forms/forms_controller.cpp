#include "app/features/forms/forms_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/forms/acroform.h"
#include "core/forms/field_appearance.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/editor/editor.h"
#include "ui/editor/field_tools.h"
#include "ui/editor/form_fill.h"

#include <QAction>
#include <QMessageBox>
#include <QUndoStack>
#include <algorithm>
#include <set>

namespace {

// Widget entries by page from the form field entries (type "other" left out).
QMap<int, QVariantList> entries_by_page(const QVariantList& fields) {
  QMap<int, QVariantList> out;
  for (const QVariant& f : fields) {
    const QVariantMap entry = f.toMap();
    const QString type = entry.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("other"))
      continue;
    QVariantList widgets = entry.value(QStringLiteral("widgets")).toList();
    if (widgets.isEmpty())
      widgets << QVariantMap{{QStringLiteral("page"), entry.value(QStringLiteral("page"))},
                             {QStringLiteral("rect"), entry.value(QStringLiteral("rect"))}};
    for (const QVariant& w : widgets) {
      const QVariantMap widget = w.toMap();
      const int page = widget.value(QStringLiteral("page"), -1).toInt();
      if (page < 0 || widget.value(QStringLiteral("rect")).toList().size() != 4)
        continue;
      QVariantMap copy = entry;
      copy[QStringLiteral("page")] = page;
      copy[QStringLiteral("rect")] = widget.value(QStringLiteral("rect"));
      if (type == QLatin1String("radio"))
        copy[QStringLiteral("scelta")] = widget.value(QStringLiteral("on"));
      out[page].append(copy);
    }
  }
  return out;
}

// Whether the user can fill `field` in the editor: a field of a kind the editor fills, not read
// only, with a widget on a page.
bool fillable(const QVariantMap& field) {
  return field.value(QStringLiteral("type")) != QLatin1String("other") &&
         !field.value(QStringLiteral("readonly")).toBool() &&
         field.value(QStringLiteral("page")).toInt() >= 0 &&
         field.value(QStringLiteral("rect")).toList().size() == 4;
}

// The fields to fill, counted once each (a group of radio buttons is one field), the same
// number on opening and from the menu.
int fillable_count(const QVariantList& fields) {
  return int(std::count_if(fields.begin(), fields.end(),
                           [](const QVariant& f) { return fillable(f.toMap()); }));
}

} // namespace

FormsController::FormsController(DocumentHost& host, QObject* parent) : Controller(host, parent) {
  EditorWidget& editor = host.editor();
  new FieldTools(&editor);            // owned by the editor; sets its new-field hooks
  form_fill_ = new FormFill(&editor); // owned by the editor; sets its form-filling hooks
  connect(form_fill_, &FormFill::fieldFilled, this, &FormsController::write_form_field);
  // Whole-document operations, their undo and redo, change the bytes the veils come from.
  connect(&host.page_stack(), &QUndoStack::indexChanged, this, [this] {
    note_page_step();
    refresh_form_fields();
  });
  actions_.fill_form = command(
      "Compila modulo (AcroForm)", {}, {}, {}, [this] { action_fill_form(); }, true);
}

QList<MenuEntry> FormsController::menu_entries() const {
  return {{MenuId::Tools, 10, 0, actions_.fill_form}};
}

void FormsController::refresh_form_fields() {
  fields_.clear();
  if (host().document().is_open()) {
    try {
      fields_ = forms::list_fields(host().document().tobytes());
    } catch (...) {
      warn(QStringLiteral("lettura del modulo AcroForm fallita"));
    }
  }
  QStringList names;
  for (const QVariant& f : fields_)
    names << f.toMap().value(QStringLiteral("name")).toString();
  form_fill_->set_fields(entries_by_page(fields_), names);
}

void FormsController::document_opened() {
  filled_steps_.clear();
  note_page_step();
  const int count = fillable_count(fields_);
  if (count > 0)
    host().show_status(
        fill(::tr_n("Questo modulo ha {} campo da compilare: clicca dentro il campo e scrivi|"
                    "Questo modulo ha {} campi da compilare: clicca dentro un campo e scrivi",
                    count),
             {QString::number(count)}));
}

void FormsController::write_form_field(const QString& name, const QVariant& value) {
  // A value no installed font draws would show as empty boxes: it is refused here, with the
  // reason, and no step is made.
  if (value.typeId() == QMetaType::QString)
    if (const QString refused = forms::undrawable_value_message(value.toString());
        !refused.isEmpty()) {
      host().show_status(fill(::tr("il campo '{}' non è stato compilato: {}"), {name, refused}));
      return;
    }
  const bool applied = host().apply_doc_op(
      [name, value](const QByteArray& bytes) {
        // The working copy is a rewrite already; what the signatures forbid is refused.
        return forms::fill_fields(bytes, {{name, value}}, {}, forms::SignedFill::rewrite);
      },
      ::tr("Compilazione modulo"));
  QUndoStack& stack = host().page_stack();
  if (applied && stack.index() > 0) {
    const QUndoCommand* step = stack.command(stack.index() - 1);
    filled_steps_[step] = {step->text(), name, value};
    note_page_step();
  }
  refresh_form_fields();
}

void FormsController::note_page_step() {
  QUndoStack& stack = host().page_stack();
  // Steps no longer on the stack are forgotten, and so is one whose address another step took.
  std::set<const QUndoCommand*> present;
  for (int i = 0; i < stack.count(); ++i)
    present.insert(stack.command(i));
  for (auto it = filled_steps_.begin(); it != filled_steps_.end();)
    it = present.count(it->first) && it->first->text() == it->second.text ? std::next(it)
                                                                          : filled_steps_.erase(it);
  bool fills_only = host().document().is_open();
  for (int i = 0; i < stack.index() && fills_only; ++i) {
    auto it = filled_steps_.find(stack.command(i));
    fills_only = it != filled_steps_.end();
  }
  fills_only_generation_ = fills_only ? host().document().generation() : -1;
}

std::optional<QByteArray> FormsController::signed_fill_export() {
  PdfDocument& doc = host().document();
  QUndoStack& stack = host().page_stack();
  if (!doc.is_open() || doc.source_bytes().isEmpty() || doc.source_encrypted() ||
      host().project_path() || doc.signature_count() <= 0 || stack.index() == 0 ||
      fills_only_generation_ < 0 || fills_only_generation_ != doc.generation())
    return std::nullopt;
  for (int i = 0; i < doc.page_count(); ++i)
    if (!doc.page(i).items.isEmpty())
      return std::nullopt; // an overlay is drawn only by the rewrite
  QVariantMap values;
  for (int i = 0; i < stack.index(); ++i) {
    auto it = filled_steps_.find(stack.command(i));
    if (it == filled_steps_.end())
      return std::nullopt;
    values.insert(it->second.name, it->second.value);
  }
  QByteArray out = forms::fill_fields(doc.source_bytes(), values, {}, forms::SignedFill::append);
  // A source the fill could not extend (a damaged cross-reference) came back rewritten: that
  // export breaks the signatures like any other and goes the way that says so.
  if (!out.startsWith(doc.source_bytes()))
    return std::nullopt;
  return out;
}

void FormsController::action_fill_form() {
  if (!host().require_doc())
    return;
  QVariantList fields;
  try {
    fields = forms::list_fields(host().document().tobytes());
  } catch (...) {
    QMessageBox::critical(
        host().window_widget(), ::tr("Modulo"),
        fill(::tr("Lettura modulo fallita:\n{}"), {user_message(std::current_exception())}));
    return;
  }
  QVariantMap first;
  for (const QVariant& f : fields) {
    const QVariantMap m = f.toMap();
    if (!fillable(m))
      continue;
    const int page = m.value(QStringLiteral("page")).toInt();
    const double top = m.value(QStringLiteral("rect")).toList()[3].toDouble();
    if (first.isEmpty() || page < first.value(QStringLiteral("page")).toInt() ||
        (page == first.value(QStringLiteral("page")).toInt() &&
         top > first.value(QStringLiteral("rect")).toList()[3].toDouble()))
      first = m;
  }
  const int count = fillable_count(fields);
  if (count == 0) {
    QMessageBox::information(
        host().window_widget(), ::tr("Compila modulo"),
        ::tr("Questo PDF non contiene un modulo interattivo (AcroForm).\nPuoi comunque "
             "compilarlo con gli strumenti Testo, Caselle e Spunta della vista Compila."));
    return;
  }
  host().show_view(DocumentHost::kEditor);
  refresh_form_fields();
  host().editor().goto_page(first.value(QStringLiteral("page")).toInt());
  form_fill_->next_field(true);
  host().show_status(
      fill(::tr_n("Questo modulo ha {} campo da compilare: clicca dentro il campo e scrivi|"
                  "Questo modulo ha {} campi da compilare: clicca dentro un campo e scrivi",
                  count),
           {QString::number(count)}));
}
