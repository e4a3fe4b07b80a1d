#include "app/features/forms/forms_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/forms/acroform.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "ui/editor/editor.h"
#include "ui/editor/field_tools.h"
#include "ui/editor/form_fill.h"

#include <QAction>
#include <QMessageBox>
#include <QUndoStack>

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

QMap<int, QVariantList> FormsController::form_widget_entries() const {
  if (!host().document().is_open())
    return {};
  try {
    return entries_by_page(forms::list_fields(host().document().tobytes()));
  } catch (...) {
    warn(QStringLiteral("lettura del modulo AcroForm fallita"));
    return {};
  }
}

void FormsController::refresh_form_fields() { form_fill_->set_fields(form_widget_entries()); }

void FormsController::document_opened() {
  int count = 0;
  for (const QVariantList& page : form_fill_->fields())
    for (const QVariant& e : page)
      if (!e.toMap().value(QStringLiteral("readonly")).toBool())
        ++count;
  if (count > 0)
    host().show_status(
        fill(::tr_n("Questo modulo ha {} campo da compilare: clicca dentro il campo e scrivi|"
                    "Questo modulo ha {} campi da compilare: clicca dentro un campo e scrivi",
                    count),
             {QString::number(count)}));
}

void FormsController::write_form_field(const QString& name, const QVariant& value) {
  host().apply_doc_op(
      [name, value](const QByteArray& bytes) {
        return forms::fill_fields(bytes, {{name, value}});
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
  int fillable = 0;
  for (const QVariant& f : fields) {
    const QVariantMap m = f.toMap();
    if (m.value(QStringLiteral("type")) == QLatin1String("other") ||
        m.value(QStringLiteral("readonly")).toBool() ||
        m.value(QStringLiteral("page")).toInt() < 0 ||
        m.value(QStringLiteral("rect")).toList().size() != 4)
      continue;
    ++fillable;
    const int page = m.value(QStringLiteral("page")).toInt();
    const double top = m.value(QStringLiteral("rect")).toList()[3].toDouble();
    if (first.isEmpty() || page < first.value(QStringLiteral("page")).toInt() ||
        (page == first.value(QStringLiteral("page")).toInt() &&
         top > first.value(QStringLiteral("rect")).toList()[3].toDouble()))
      first = m;
  }
  if (fillable == 0) {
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
                  fillable),
           {QString::number(fillable)}));
}
