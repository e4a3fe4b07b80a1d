/*
 * Turns the property maps that describe new form fields into what their creation and export need.
 * One group of functions supplies the starting size, base name and properties of a type;
 * field_flags reads a finished record back into its bit mask, and unique_field_names settles the
 * names of a whole batch. That last step needs all records in a single call, because its memory of
 * used names, counters and radio groups lasts only for the call.
 */
#include "core/forms/new_fields.h"

#include "core/i18n/i18n.h"

#include <QHash>
#include <QSet>

namespace forms {
namespace {

// Decodes Latin-1, so literals passed here must stay ASCII: an accented letter in a UTF-8 source
// would come out as two characters.
QString key(const char* k) { return QString::fromLatin1(k); }

QVariantList rgb(double r, double g, double b) { return {r, g, b}; }

} // namespace

const QStringList& FIELD_TYPES() {
  static const QStringList types = {key("text"), key("check"), key("radio"), key("choice"),
                                    key("button")};
  return types;
}

QSizeF default_field_size(const QString& ft) {
  if (ft == QLatin1String("text") || ft == QLatin1String("choice"))
    return {170, 22};
  if (ft == QLatin1String("check") || ft == QLatin1String("radio"))
    return {16, 16};
  if (ft == QLatin1String("button"))
    return {100, 26};
  return {120, 22};
}

QString field_base_name(const QString& ft) {
  static const QHash<QString, QString> names = {{key("text"), key("Testo")},
                                                {key("check"), key("Casella")},
                                                {key("radio"), key("Scelta")},
                                                {key("choice"), key("Elenco")},
                                                {key("button"), key("Pulsante")}};
  return names.value(ft, key("Campo"));
}

QVariantMap new_field_defaults(const QString& ft) {
  QVariantMap p;
  p[key("border")] = rgb(0.35, 0.35, 0.45);
  p[key("bg")] = rgb(0.94, 0.95, 0.99);
  p[key("border_width")] = 1.0;
  // Text is written at a fixed size, the one the editor shows: an automatic size (0) is
  // worked out by each reader in its own way, so it is only used when chosen.
  const bool marks = ft == QLatin1String("check") || ft == QLatin1String("radio");
  p[key("size")] = marks ? 0.0 : NEW_FIELD_TEXT_SIZE;
  if (ft == QLatin1String("choice")) {
    p[key("options")] = QStringList{key("Prima voce"), key("Seconda voce")};
    p[key("value")] = key("Prima voce"); // a list shows its chosen entry, never its name
    p[key("combo")] = true;
  } else if (ft == QLatin1String("button")) {
    p[key("caption")] = ::tr("Pulsante");
    p[key("action")] = key("reset");
  }
  return p;
}

int field_flags(const QVariantMap& r) {
  const QString ft = r.value(key("ft")).toString();
  // A switch missing from the record reads as false.
  auto on = [&](const char* k) { return r.value(key(k)).toBool(); };
  int f = 0;
  if (on("readonly"))
    f |= FF_READONLY;
  if (on("required"))
    f |= FF_REQUIRED;
  if (ft == QLatin1String("text")) {
    if (on("multiline"))
      f |= FF_MULTILINE;
    if (on("password"))
      f |= FF_PASSWORD;
    // A missing or non-numeric maxlen converts to 0 and drops the comb, whose cells are counted
    // from the maximum length.
    if (on("comb") && r.value(key("maxlen")).toInt() != 0)
      f |= FF_COMB;
    f |= FF_DO_NOT_SPELL;
  } else if (ft == QLatin1String("radio")) {
    f |= FF_RADIO | FF_NO_TOGGLE_OFF;
  } else if (ft == QLatin1String("button")) {
    f |= FF_PUSHBUTTON;
  } else if (ft == QLatin1String("choice")) {
    // Unlike the other switches, a missing combo counts as true: a bare choice record yields
    // 131072 + 4194304 = 4325376. The edit bit has meaning only for a combo, so it is read only
    // here.
    if (r.value(key("combo"), true).toBool()) {
      f |= FF_COMBO;
      if (on("edit"))
        f |= FF_EDIT;
    }
    if (on("sort"))
      f |= FF_SORT;
    if (on("multiselect"))
      f |= FF_MULTISELECT;
    f |= FF_DO_NOT_SPELL;
  }
  return f;
}

QSet<QString> names_with_parents(const QStringList& full_names) {
  QSet<QString> out;
  for (const QString& name : full_names) {
    if (name.isEmpty())
      continue;
    // For "a.b.c" the dots at 1 and 3 give "a" and "a.b"; the full name is added after the loop.
    for (qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0;
         dot = name.indexOf(QLatin1Char('.'), dot + 1))
      out.insert(name.left(dot));
    out.insert(name);
  }
  return out;
}

QStringList unique_field_names(const QVariantList& records, QStringList* renamed,
                               const QSet<QString>& document_names) {
  QStringList out;
  // A copy that grows with each final name, so records are checked against each other as well as
  // against the document.
  QSet<QString> taken = document_names;
  QHash<QString, int> counters;
  QHash<QString, QString> groups; // radio groups met: record name -> final name
  auto free_name = [&](const QString& name) {
    // A name made by counting may itself be taken by a later record named that way: the
    // counter goes on until the name is free.
    QString final_name;
    // Counting starts at 1 for each requested name. With "Nome" and "Nome_1" taken, a record
    // "Nome" tries "Nome_1", then gets "Nome_2".
    do
      final_name = name + QLatin1Char('_') + QString::number(++counters[name]);
    while (taken.contains(final_name));
    if (renamed)
      renamed->append(fill(::tr("campo '{}' duplicato: rinominato in '{}'"), {name, final_name}));
    return final_name;
  };
  for (const QVariant& v : records) {
    const QVariantMap r = v.toMap();
    QString name = r.value(key("name")).toString().trimmed();
    if (name.isEmpty())
      name = key("Campo");
    const bool radio = r.value(key("ft")).toString() == QLatin1String("radio");
    if (radio) {
      // Must come before the test on taken names: the group's first button has already put its
      // name there, and the second would otherwise be renamed away from it.
      if (auto g = groups.constFind(name); g != groups.constEnd()) {
        out << g.value();
        continue;
      }
    }
    const QString final_name = taken.contains(name) ? free_name(name) : name;
    // Keyed by the requested name, so later buttons asking for "Scelta" find the group even when
    // it became "Scelta_1".
    if (radio)
      groups.insert(name, final_name);
    taken.insert(final_name);
    out << final_name;
  }
  return out;
}

} // namespace forms
