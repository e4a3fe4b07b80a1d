/*
 * Builds a form whose rows depend on the field type, then reads it back into a property map. The
 * constructor creates the widgets for the given type and leaves the other members null; props()
 * later goes by those null pointers, not by the type, to decide which keys to write. The map
 * received is kept in given_ and serves as the base of the result, so keys without a row pass
 * through unchanged. A new row therefore needs both its creation in the constructor and its
 * null-checked write in props().
 */
#include "ui/dialogs/field_props_dialog.h"

#include "core/i18n/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString type_label(const QString& ft) {
  if (ft == QLatin1String("text"))
    return ::tr("Campo di testo");
  if (ft == QLatin1String("check"))
    return ::tr("Casella di spunta");
  if (ft == QLatin1String("radio"))
    return ::tr("Scelta singola");
  if (ft == QLatin1String("choice"))
    return ::tr("Elenco a tendina");
  if (ft == QLatin1String("button"))
    return ::tr("Pulsante");
  // An unknown type is shown under its own raw name, untranslated.
  return ft;
}

// Returns the widget with its own type, so that it can be created, named and assigned in one
// expression.
template <class W> W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

} // namespace

FieldPropsDialog::FieldPropsDialog(const QString& ft, const QString& name, const QVariantMap& props,
                                   QWidget* parent)
    : QDialog(parent), ft_(ft), given_(props) {
  setWindowTitle(::tr("Proprietà del campo"));
  resize(420, 420);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(type_label(ft), this);
  title->setObjectName(QStringLiteral("fieldType"));
  title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(title);
  if (ft == QLatin1String("radio")) {
    auto* note = new QLabel(
        ::tr("Le scelte con lo STESSO nome formano un gruppo: se ne può accendere una sola."),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* form = new QFormLayout();
  layout->addLayout(form);
  // Makes the entry without adding it to the form, because its label differs by row; the caller
  // adds it. The check helper below adds its own row, as a check box carries its label itself.
  auto line = [&](const char* key, const QString& text) {
    auto* e = named(new QLineEdit(text, this), key);
    return e;
  };
  auto check = [&](const char* key, const QString& label, bool on) {
    auto* c = named(new QCheckBox(label, this), key);
    c->setChecked(on);
    form->addRow(QString(), c);
    return c;
  };
  // A missing key reads as an empty text here and as false in the flag helper, so an empty map
  // gives a usable form.
  auto text_of = [&](const char* key) { return props.value(QString::fromLatin1(key)).toString(); };
  auto flag = [&](const char* key) { return props.value(QString::fromLatin1(key)).toBool(); };

  name_ = line("name", name);
  form->addRow(::tr("Nome:"), name_);
  if (ft == QLatin1String("radio")) {
    export_ = line("export", text_of("export"));
    form->addRow(::tr("Valore di questa scelta:"), export_);
  }
  tooltip_ = line("tooltip", text_of("tooltip"));
  form->addRow(::tr("Suggerimento:"), tooltip_);
  required_ = check("required", ::tr("Obbligatorio"), flag("required"));
  readonly_ = check("readonly", ::tr("Sola lettura"), flag("readonly"));
  if (ft == QLatin1String("text")) {
    multiline_ = check("multiline", ::tr("Più righe"), flag("multiline"));
    password_ =
        check("password", ::tr("Nascondi quello che si scrive (password)"), flag("password"));
    maxlen_ = named(new QSpinBox(this), "maxlen");
    // 0 is the "no limit" value and shows as the special text. A missing key also reads as 0, and
    // a stored number above the range is cut to it: 1500 becomes 999.
    maxlen_->setRange(0, 999);
    maxlen_->setSpecialValueText(::tr("nessun limite"));
    maxlen_->setValue(props.value(QStringLiteral("maxlen")).toInt());
    form->addRow(::tr("Caratteri al massimo:"), maxlen_);
    comb_ = check("comb", ::tr("A caselle separate (serve il limite)"), flag("comb"));
    value_text_ = line("value", text_of("value"));
    form->addRow(::tr("Valore iniziale:"), value_text_);
  } else if (ft == QLatin1String("check")) {
    value_checked_ = check("value", ::tr("Spuntata di partenza"), flag("value"));
  } else if (ft == QLatin1String("choice")) {
    // Read directly instead of through flag(), because a missing key means true here: a new choice
    // field starts as a drop-down.
    combo_ = check("combo", ::tr("A tendina (se no, elenco aperto)"),
                   props.value(QStringLiteral("combo"), true).toBool());
    edit_ = check("edit", ::tr("Si può anche scrivere una voce propria"), flag("edit"));
    value_text_ = line("value", text_of("value"));
    form->addRow(::tr("Voce scelta di partenza:"), value_text_);
  } else if (ft == QLatin1String("button")) {
    caption_ = line("caption", text_of("caption"));
    form->addRow(::tr("Scritta sul pulsante:"), caption_);
    action_ = named(new QComboBox(this), "action");
    action_->addItem(::tr("Azzera il modulo"), QStringLiteral("reset"));
    action_->addItem(::tr("Stampa"), QStringLiteral("print"));
    // Any action other than "print", including a missing one, selects the reset item.
    action_->setCurrentIndex(text_of("action") == QLatin1String("print") ? 1 : 0);
    form->addRow(::tr("Cosa fa:"), action_);
  }
  if (ft == QLatin1String("text") || ft == QLatin1String("choice") ||
      ft == QLatin1String("button")) {
    // The text's size in points; 0 leaves it to the reader ("automatica"), which each
    // reader works out its own way.
    size_ = named(new QDoubleSpinBox(this), "size");
    // The lowest value has to be 0 for the special text to stand for the automatic size. Sizes
    // outside the range are cut to it, so 120 opens as 96.
    size_->setRange(0, 96);
    size_->setDecimals(1);
    size_->setSingleStep(1);
    size_->setSpecialValueText(::tr("automatica"));
    size_->setValue(props.value(QStringLiteral("size")).toDouble());
    form->addRow(::tr("Dimensione (pt):"), size_);
  }
  if (ft == QLatin1String("text") || ft == QLatin1String("choice")) {
    align_ = named(new QComboBox(this), "align");
    align_->addItem(::tr("Sinistra"), QStringLiteral("left"));
    align_->addItem(::tr("Centro"), QStringLiteral("center"));
    align_->addItem(::tr("Destra"), QStringLiteral("right"));
    // findData() gives -1 for a missing or unknown alignment, which then falls back to left.
    const int at = align_->findData(text_of("align"));
    align_->setCurrentIndex(at < 0 ? 0 : at);
    form->addRow(::tr("Allineamento:"), align_);
  }
  if (ft == QLatin1String("choice")) {
    layout->addWidget(new QLabel(::tr("Voci dell'elenco, una per riga:"), this));
    options_ = named(new QPlainTextEdit(this), "options");
    // One option per line; props() splits the text at the same character.
    options_->setPlainText(props.value(QStringLiteral("options")).toStringList().join('\n'));
    layout->addWidget(options_);
  }
  // Spare height goes below the form (or into the list of options), never between the title
  // and the first row.
  if (!options_)
    layout->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Without the list of options nothing in the dialog can use spare height, so it shrinks to what
  // its rows need. With the list the 420 pixels set at the start remain.
  if (!options_)
    resize(420, sizeHint().height());
}

QString FieldPropsDialog::name() const {
  const QString n = name_->text().trimmed();
  // The fallback is a fixed word, not passed through tr, so the stored name does not depend on the
  // interface language.
  return n.isEmpty() ? QStringLiteral("Campo") : n;
}

QVariantMap FieldPropsDialog::props() const {
  // Works on a copy, so given_ stays as received and repeated calls build from the same base.
  QVariantMap p = given_;
  auto set = [&](const char* key, const QVariant& v) { p[QString::fromLatin1(key)] = v; };
  // A null pointer means that the type has no such row; the key then keeps whatever the given map
  // held, or stays absent.
  if (export_) {
    const QString e = export_->text().trimmed();
    set("export", e.isEmpty() ? QStringLiteral("Opzione") : e);
  }
  set("tooltip", tooltip_->text().trimmed());
  set("required", required_->isChecked());
  set("readonly", readonly_->isChecked());
  if (multiline_)
    set("multiline", multiline_->isChecked());
  if (password_)
    set("password", password_->isChecked());
  if (maxlen_) {
    // No limit is stored as an absent key. The removal matters when the given map had a limit:
    // with "maxlen" 20 given and 0 entered, leaving the copy alone would keep the 20.
    if (maxlen_->value() > 0)
      set("maxlen", maxlen_->value());
    else
      p.remove(QStringLiteral("maxlen"));
  }
  if (comb_)
    set("comb", comb_->isChecked());
  // Stored untrimmed, unlike the tooltip, so spaces in a starting value survive. This and the
  // check box below write the same key, as text or as a bool, but the constructor creates at most
  // one of them.
  if (value_text_)
    set("value", value_text_->text());
  if (value_checked_)
    set("value", value_checked_->isChecked());
  if (combo_)
    set("combo", combo_->isChecked());
  if (edit_)
    set("edit", edit_->isChecked());
  if (caption_)
    set("caption", caption_->text());
  // The item's data is stored, not its label, which changes with the language.
  if (action_)
    set("action", action_->currentData().toString());
  // The automatic size is written as 0 and not removed, unlike the limit above.
  if (size_)
    set("size", size_->value());
  if (align_) {
    // Left is the default: the key stays absent, as in records made before it existed.
    if (align_->currentIndex() > 0)
      set("align", align_->currentData().toString());
    else
      p.remove(QStringLiteral("align"));
  }
  if (options_) {
    QStringList options;
    // Lines are trimmed and blank ones dropped: " Rosso ", an empty line and "Blu" give the two
    // options "Rosso" and "Blu". Duplicates are kept, and an empty box stores an empty list.
    for (const QString& l : options_->toPlainText().split('\n')) {
      const QString t = l.trimmed();
      if (!t.isEmpty())
        options << t;
    }
    set("options", options);
  }
  return p;
}
