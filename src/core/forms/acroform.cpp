#include "core/forms/acroform.h"
#include "core/document/page_tree.h"

#include "core/document/qpdf_io.h"
#include "core/forms/field_appearance.h"
#include "core/forms/form_tree.h"
#include "core/forms/signed_form.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/object_changes.h"

#include <optional>

namespace forms {
namespace {

QVariant rect_variant(const double r[4]) { return QVariantList{r[0], r[1], r[2], r[3]}; }

// One form field entry; nullopt for fields that are not listed (push buttons, no name).
std::optional<QVariantMap> read_field(QPDFObjectHandle field, const PageIndex& pages) {
  const QString type = field_type(field);
  const int flags = inherited_flags(field);
  const QString name = full_name(field);
  // Names are the keys fill_fields looks values up by, so a nameless field could not be addressed
  // and is not listed.
  if (name.isEmpty())
    return std::nullopt;
  if (type == QLatin1String("Btn") && (flags & FLAG_PUSH_BUTTON))
    return std::nullopt;
  QPDFObjectHandle value = inherited(field, "/V");
  const std::vector<QPDFObjectHandle> widgets = widgets_of(field);

  QVariantMap entry;
  entry[QStringLiteral("name")] = name;
  // The entry's own page and rect are those of the first widget, which relies on widgets_of giving
  // at least one.
  entry[QStringLiteral("page")] = pages.of(widgets.front());
  double r[4];
  // The key is present even without a readable rectangle, holding an invalid QVariant.
  entry[QStringLiteral("rect")] = read_rect(widgets.front(), r) ? rect_variant(r) : QVariant();
  entry[QStringLiteral("readonly")] = bool(flags & FLAG_READ_ONLY);
  QVariantList widget_maps;
  for (const QPDFObjectHandle& w : widgets) {
    if (!read_rect(w, r))
      continue;
    widget_maps.append(QVariantMap{{QStringLiteral("page"), pages.of(w)},
                                   {QStringLiteral("rect"), rect_variant(r)},
                                   {QStringLiteral("on"), on_state(w)}});
  }
  entry[QStringLiteral("widgets")] = widget_maps;

  if (type == QLatin1String("Tx")) {
    entry[QStringLiteral("type")] = QStringLiteral("text");
    entry[QStringLiteral("value")] = value_text(value);
    entry[QStringLiteral("multiline")] = bool(flags & FLAG_MULTILINE);
  } else if (type == QLatin1String("Btn") && (flags & FLAG_RADIO)) {
    entry[QStringLiteral("type")] = QStringLiteral("radio");
    QStringList options;
    // Taken from every widget, including those left out of "widgets" for want of a rectangle, so
    // the two lists need not match index by index.
    for (const QPDFObjectHandle& w : widgets)
      options << on_state(w);
    entry[QStringLiteral("options")] = options;
    entry[QStringLiteral("value")] = value_text(value);
  } else if (type == QLatin1String("Btn")) {
    entry[QStringLiteral("type")] = QStringLiteral("checkbox");
    entry[QStringLiteral("on_state")] = on_state(widgets.front());
    const QString v = value_text(value);
    // Any state but an empty one or "Off" counts as checked, whether or not it equals on_state.
    entry[QStringLiteral("value")] = !v.isEmpty() && v != QLatin1String("Off");
  } else if (type == QLatin1String("Ch")) {
    entry[QStringLiteral("type")] = QStringLiteral("choice");
    QStringList options;
    QPDFObjectHandle opt = inherited(field, "/Opt");
    if (opt.isInitialized() && opt.isArray())
      for (auto& o : opt.aitems()) {
        // An option may be a pair of export value and display text, and the second is listed:
        // [(IT) (Italia)] gives "Italia". Other shapes add nothing.
        if (o.isArray() && o.getArrayNItems() >= 2 && o.getArrayItem(1).isString())
          options << QString::fromStdString(o.getArrayItem(1).getUTF8Value());
        else if (o.isString())
          options << QString::fromStdString(o.getUTF8Value());
      }
    entry[QStringLiteral("options")] = options;
    entry[QStringLiteral("value")] = value_text(value);
  } else {
    entry[QStringLiteral("type")] = QStringLiteral("other");
    entry[QStringLiteral("value")] = value_text(value);
  }
  return entry;
}

// The state a button field is set to for a value.
QString button_target(const QVariant& value, QPDFObjectHandle first_widget) {
  // True takes the first widget's on state, so for a radio group it selects the first button;
  // another button needs its state as a string.
  if (value.typeId() == QMetaType::Bool)
    return value.toBool() ? on_state(first_widget) : QStringLiteral("Off");
  const QString s = value.toString();
  return s.isEmpty() ? QStringLiteral("Off") : s;
}

QPDFObjectHandle state_name(const QString& state) {
  return QPDFObjectHandle::newName("/" + state.toStdString());
}

// Whether every widget of a button field has a normal appearance for the state it shows:
// readers then draw it as it is, with no need to make one.
bool button_drawn(QPDFObjectHandle field) {
  for (QPDFObjectHandle w : widgets_of(field)) {
    QPDFObjectHandle normal =
        w.getKey("/AP").isDictionary() ? w.getKey("/AP").getKey("/N") : QPDFObjectHandle::newNull();
    if (normal.isStream())
      continue;
    if (!normal.isDictionary())
      return false;
    QPDFObjectHandle as = w.getKey("/AS");
    const std::string state = as.isName() ? as.getName() : std::string("/Off");
    if (state != "/Off" && !normal.getKey(state).isStream())
      return false;
  }
  return true;
}

// Whether every widget of a text or choice field has a normal appearance.
bool text_drawn(QPDFObjectHandle field) {
  for (QPDFObjectHandle w : widgets_of(field)) {
    double r[4];
    if (!read_rect(w, r))
      continue; // not on the page anywhere: nothing to draw
    QPDFObjectHandle ap = w.getKey("/AP");
    if (!ap.isDictionary() || !ap.getKey("/N").isStream())
      return false;
  }
  return true;
}

void fill_one(QPDF& pdf, QPDFObjectHandle field, const QVariant& value, FormFonts& fonts) {
  const QString type = field_type(field);
  if (type == QLatin1String("Tx") || type == QLatin1String("Ch")) {
    // Set before the refresh, which receives only the field and not the new value. The text of a
    // choice is not checked against /Opt.
    field.replaceKey("/V", QPDFObjectHandle::newUnicodeString(value.toString().toStdString()));
    refresh_appearance(pdf, field, fonts);
  } else if (type == QLatin1String("Btn")) {
    // Push buttons hold no value: there is nothing to write.
    if (inherited_flags(field) & FLAG_PUSH_BUTTON)
      return;
    const std::vector<QPDFObjectHandle> widgets = widgets_of(field);
    const QString target = button_target(value, widgets.front());
    field.replaceKey("/V", state_name(target));
    for (QPDFObjectHandle w : widgets) {
      // With on states A and B and target B, the first widget gets /Off and the second /B, which
      // keeps one radio button lit.
      const bool own = target == on_state(w) || target == QLatin1String("Off");
      w.replaceKey("/AS", own ? state_name(target) : state_name(QStringLiteral("Off")));
    }
  }
}

} // namespace

QString no_form_message() { return ::tr("il documento non contiene un modulo AcroForm"); }

namespace {

QVariantList list_of(QPDF& pdf) {
  QVariantList out;
  qpdf_guard([&] {
    const PageIndex pages(pdf);
    for (const QPDFObjectHandle& field : terminal_fields(pdf)) {
      try {
        if (std::optional<QVariantMap> entry = read_field(field, pages))
          out.append(*entry);
      } catch (const std::exception&) {
        warn(QStringLiteral("campo AcroForm illeggibile: saltato"));
      }
    }
  });
  return out;
}

QByteArray fill_into(std::unique_ptr<QPDF> pdf, const QByteArray& data, const QVariantMap& values,
                     SignedFill mode);

} // namespace

QVariantList list_fields(const QByteArray& data, const QString& password) {
  std::unique_ptr<QPDF> pdf = open_qpdf(data, password);
  return list_of(*pdf);
}

QByteArray fill_fields(const QByteArray& data, const QVariantMap& values, const QString& password,
                       SignedFill mode) {
  return fill_into(open_qpdf(data, password), data, values, mode);
}

QByteArray fill_fields_checked(const QByteArray& data,
                               const std::function<QVariantMap(const QVariantList&)>& values_for,
                               const QString& password, SignedFill mode) {
  std::unique_ptr<QPDF> pdf = open_qpdf(data, password);
  bool has_form = false;
  qpdf_guard([&] { has_form = acroform_of(*pdf).isInitialized(); });
  if (!has_form)
    throw MorvenaError(no_form_message());
  const QVariantMap values = values_for(list_of(*pdf));
  return fill_into(std::move(pdf), data, values, mode);
}

namespace {

// Writes `values` into the form of `pdf`. `keep_others` (a signed document) leaves every
// field that was not given a value as it was signed, appearance included; otherwise the
// fields the document asked readers to draw are drawn here from their values.
void apply_values(QPDF& pdf, QPDFObjectHandle form, const QVariantMap& values, bool keep_others) {
  FormFonts fonts;
  // Readers are asked to make appearances of their own (/NeedAppearances) only for fields
  // that are left without one of ours: otherwise they would throw away what was drawn here
  // (and draw scripts our fonts cover in a font that lacks them).
  QPDFObjectHandle need = form.getKey("/NeedAppearances");
  const bool asked_before = need.isBool() && need.getBoolValue();
  QStringList undrawn;
  for (const QPDFObjectHandle& field : terminal_fields(pdf)) {
    QString name;
    const QString type = field_type(field);
    const bool text = type == QLatin1String("Tx") || type == QLatin1String("Ch");
    try {
      name = full_name(field);
      auto it = values.constFind(name);
      bool touched = it != values.constEnd() && !name.isEmpty();
      // A value that no installed font can draw would show as empty boxes: the field is
      // refused and keeps what it held.
      if (touched && text)
        if (const QString refused = undrawable_value_message(it.value().toString());
            !refused.isEmpty()) {
          warn(fill(tr("il campo '{}' non è stato compilato: {}"), {name, refused}));
          touched = false;
        }
      if (touched)
        fill_one(pdf, field, it.value(), fonts);
      else if (!asked_before)
        continue;
      // The document asked readers to draw its fields: those without an appearance are
      // drawn here too, from the value they hold, so the request can go.
      if (!touched && text && !keep_others && !text_drawn(field))
        refresh_appearance(pdf, field, fonts);
      const bool drawn = text                           ? text_drawn(field)
                         : type == QLatin1String("Btn") ? button_drawn(field)
                                                        : true;
      if (!drawn)
        undrawn << name;
    } catch (const std::exception&) {
      warn(QStringLiteral("impossibile compilare il campo '%1'").arg(name));
      undrawn << name;
    }
  }
  embed_form_fonts(fonts);
  if (undrawn.isEmpty()) {
    form.removeKey("/NeedAppearances");
  } else {
    warn(QStringLiteral("campi senza aspetto disegnato, lasciati ai lettori: %1")
             .arg(undrawn.join(QStringLiteral(", "))));
    form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  }
}

// The full names among `values` that are fields of the form.
QStringList filled_names(QPDF& pdf, const QVariantMap& values) {
  QStringList out;
  for (const QPDFObjectHandle& field : terminal_fields(pdf)) {
    const QString name = full_name(field);
    if (!name.isEmpty() && values.contains(name) && !out.contains(name))
      out << name;
  }
  return out;
}

// The fill of a signed document as one revision appended to `data`, or empty bytes when
// `data` cannot be extended (a damaged cross-reference): the caller then rewrites it.
QByteArray append_fill(const QByteArray& data, const QVariantMap& values) {
  std::optional<signing::IncrementalWriter> writer;
  try {
    writer.emplace(data);
  } catch (const ArgumentError&) {
    warn(QStringLiteral("il documento firmato non si può estendere: viene riscritto"));
    return {};
  }
  QPDF& pdf = writer->pdf();
  QPDFObjectHandle form = acroform_of(pdf);
  if (!form.isInitialized())
    throw MorvenaError(no_form_message());
  signing::ObjectSnapshot snapshot(*writer);
  apply_values(pdf, form, values, true);
  if (snapshot.hand_changes_to_writer() == 0)
    return data; // nothing to change: the file as it was
  return writer->write().bytes;
}

QByteArray fill_into(std::unique_ptr<QPDF> pdf, const QByteArray& data, const QVariantMap& values,
                     SignedFill mode) {
  QByteArray out;
  qpdf_guard([&] {
    QPDFObjectHandle form = acroform_of(*pdf);
    if (!form.isInitialized())
      throw MorvenaError(no_form_message());
    const SignedForm signatures = signed_form_of(*pdf);
    if (signatures.signatures > 0 || signatures.certification) {
      refuse_forbidden_fill(signatures, filled_names(*pdf, values));
      // An encrypted document is rewritten: the appended revision would have to be
      // encrypted as the file is, which the incremental writer does not do.
      if (mode == SignedFill::append && !pdf->isEncrypted()) {
        out = append_fill(data, values);
        if (!out.isEmpty())
          return;
      }
    }
    mend_page_counts(*pdf); // what is written counts its pages right for every reader
    apply_values(*pdf, form, values, false);
    for (const QPDFObjectHandle& field : terminal_fields(*pdf))
      for (QPDFObjectHandle widget : widgets_of(field)) {
        try {
          keep_empty_appearances_unfiltered(widget);
        } catch (const std::exception&) {
          // An appearance whose data cannot be read is written as qpdf finds it.
        }
      }
    out = write_qpdf(*pdf);
  });
  return out;
}

} // namespace

} // namespace forms
