/*
 * Turns a drag or click of a field tool into a FieldItem on the shown page, and applies the
 * properties dialog to an existing one. Both entry points are reached through the hooks set in the
 * constructor. Names are checked against the document's own form, the stored page records and the
 * live items together. Radio buttons are the exception: they share a name on purpose, and the
 * group remembered in last_radio_group_ links one creation or edit to the next.
 */
#include "ui/editor/field_tools.h"

#include "core/document/document.h"
#include "core/forms/new_fields.h"
#include "core/i18n/i18n.h"
#include "ui/dialogs/field_props_dialog.h"
#include "ui/editor/editor.h"
#include "ui/items/field_item.h"

namespace {

bool is_field_record(const QVariantMap& r) {
  return r.value(QStringLiteral("type")).toString() == QLatin1String("field");
}

} // namespace

FieldTools::FieldTools(EditorWidget* editor) : QObject(editor), editor_(editor) {
  EditorHooks& h = editor->hooks();
  h.create_form_field = [this](const QString& ft, const QRectF& rect) { create_field(ft, rect); };
  h.open_field_properties = [this](FieldItem* item) { edit_field(item); };
}

QSet<QString> FieldTools::used_names() const {
  // The document's own fields count: a new field of one of their names would make a second
  // field of that name, which the export then has to rename.
  QSet<QString> names;
  // The hook may be unset; then only the names of new fields count.
  if (const auto& own = editor_->hooks().document_field_names)
    names = own();
  if (const PdfDocument* doc = editor_->document())
    for (const PageModel& page : doc->pages()) {
      for (const QVariant& v : page.items)
        if (const QVariantMap r = v.toMap(); is_field_record(r))
          names.insert(r.value(QStringLiteral("name")).toString());
      // Live items are read besides the stored records, since an item can differ from its record
      // until the models are synced. The set keeps one copy of a name found in both.
      for (QGraphicsObject* item : editor_->items_of(page.id))
        if (auto* f = dynamic_cast<FieldItem*>(item))
          names.insert(f->name());
    }
  return names;
}

QString FieldTools::free_name(const QString& ft) const {
  const QSet<QString> used = used_names();
  const QString base = forms::field_base_name(ft);
  // Gaps are filled: with numbers 1 and 3 taken, the result ends in 2.
  for (int n = 1;; ++n)
    if (const QString name = base + QString::number(n); !used.contains(name))
      return name;
}

int FieldTools::radio_count(const QString& name) const {
  int n = 0;
  const PdfDocument* doc = editor_->document();
  if (!doc)
    return 0;
  for (const PageModel& page : doc->pages()) {
    for (const QVariant& v : page.items) {
      const QVariantMap r = v.toMap();
      if (is_field_record(r) &&
          r.value(QStringLiteral("ft")).toString() == QLatin1String("radio") &&
          r.value(QStringLiteral("name")).toString() == name)
        ++n;
    }
    for (QGraphicsObject* item : editor_->items_of(page.id))
      if (auto* f = dynamic_cast<FieldItem*>(item);
          f && f->ft() == QLatin1String("radio") && f->name() == name)
        ++n;
  }
  return n;
}

FieldItem* FieldTools::create_field(const QString& ft, const QRectF& dragged) {
  if (editor_->current_page_id().isEmpty())
    return nullptr;
  // A drag up or to the left gives negative sizes, which would pass for a click below.
  const QRectF r = dragged.normalized();
  // One short side is enough for a click: a drag of 40 by 3 gets the default size, one of 40 by 6
  // keeps its own.
  const QSizeF size =
      r.width() < CLICK_SIZE || r.height() < CLICK_SIZE ? forms::default_field_size(ft) : r.size();
  QVariantMap props = forms::new_field_defaults(ft);
  QString name;
  if (ft == QLatin1String("radio")) {
    // Only the first radio button needs a free name; later ones join the remembered group.
    name = last_radio_group_.isEmpty() ? free_name(ft) : last_radio_group_;
    last_radio_group_ = name;
    // The count is taken before the new item is added, so a count of 2 gives Opzione3.
    props[QStringLiteral("export")] =
        QStringLiteral("Opzione") + QString::number(radio_count(name) + 1);
  } else {
    name = free_name(ft);
  }
  auto* item = new FieldItem(ft, name, props, size);
  editor_->add_item(item, r.topLeft());
  emit editor_->statusMessage(
      fill(::tr("Campo «{}» creato — doppio clic per nome e proprietà; si compila nel PDF "
                "esportato"),
           {name}));
  return item;
}

void FieldTools::edit_field(FieldItem* item) {
  FieldPropsDialog dialog(item->ft(), item->name(), item->props(), editor_);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QString name = dialog.name();
  // The messages only inform: the name typed is applied below in either case. Radio buttons are
  // left out because a shared name is what makes them a group.
  if (name != item->name() && item->ft() != QLatin1String("radio") && used_names().contains(name)) {
    // A name of the document's own form goes to another name in the export; one of another
    // new field makes the two one field, filled together.
    const auto& own = editor_->hooks().document_field_names;
    if (own && own().contains(name))
      emit editor_->statusMessage(fill(
          ::tr("Il documento ha già un campo «{}»: nel PDF esportato questo avrà un altro nome"),
          {name}));
    else
      emit editor_->statusMessage(
          fill(::tr("Esiste già un campo «{}»: due campi con lo stesso nome si compilano insieme"),
               {name}));
  }
  item->set_field(name, dialog.props());
  // The next radio button created joins the group of the one edited last.
  if (item->ft() == QLatin1String("radio"))
    last_radio_group_ = name;
  editor_->sync_to_model();
}
