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
  connect(&host.page_stack(), &QUndoStack::indexChanged, this, [this] { refresh_form_fields(); });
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
  host().apply_doc_op(
      [name, value](const QByteArray& bytes) {
        // The working copy is a rewrite already; what the signatures forbid is refused.
        return forms::fill_fields(bytes, {{name, value}}, {}, forms::SignedFill::rewrite);
      },
      ::tr("Compilazione modulo"));
  refresh_form_fields();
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
