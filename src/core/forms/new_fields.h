// New form fields as overlay records (type "field"): the field types, the /Ff bits they are
// written with, the defaults of a field made in the editor, and the final names an export
// gives them. Nothing here touches a PDF; any thread.
#pragma once

#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace forms {

// Field flag bits (/Ff) of new fields.
inline constexpr int FF_READONLY = 1;
inline constexpr int FF_REQUIRED = 2;
inline constexpr int FF_MULTILINE = 4096;
inline constexpr int FF_PASSWORD = 8192;
inline constexpr int FF_NO_TOGGLE_OFF = 16384;
inline constexpr int FF_RADIO = 32768;
inline constexpr int FF_PUSHBUTTON = 65536;
inline constexpr int FF_COMBO = 131072;
inline constexpr int FF_EDIT = 262144;
inline constexpr int FF_SORT = 524288;
inline constexpr int FF_MULTISELECT = 2097152;
inline constexpr int FF_DO_NOT_SPELL = 4194304;
inline constexpr int FF_COMB = 16777216;

// The font size, in points, of the text of a field new in the editor (value, caption): the
// size the editor's preview shows it at and the export writes into /DA and the appearance.
inline constexpr double NEW_FIELD_TEXT_SIZE = 10.0;

// ZapfDingbats glyphs: the check mark and the filled dot.
inline constexpr char CHECK_GLYPH = '4';
inline constexpr char DOT_GLYPH = 'l';

// "text", "check", "radio", "choice", "button", in this order.
const QStringList& FIELD_TYPES();

// Width x height in points of a new field of that type made by a click.
QSizeF default_field_size(const QString& ft);
// The base of the free names of a type ("Testo", "Casella", ...; "Campo" for others).
QString field_base_name(const QString& ft);
// The properties of a field new in the editor (colours, border, size — NEW_FIELD_TEXT_SIZE
// for text, choice and button, automatic for the marks, which are drawn to fit their box —
// and per type the options with the first one chosen, caption and action). The radio's
// `export` is the editor's to set.
QVariantMap new_field_defaults(const QString& ft);

// The /Ff bits of a field record.
int field_flags(const QVariantMap& record);

// The names that full names of fields take: each name and every leading part of it ("a.b.c"
// takes "a", "a.b" and "a.b.c"), since a new field named like a parent would join it.
QSet<QString> names_with_parents(const QStringList& full_names);

// The final names of the records, in the order given (pages in ascending order, records in
// page order): names trimmed, "Campo" when blank. `taken` holds the names the document's
// own form already uses (document_field_names): a new field never joins one of them, since
// two fields of one name, or of two kinds, cannot be filled apart. Radio buttons of one
// name make one group and share its final name; any other repeated name, and a group or a
// field whose name is taken, becomes name + "_" + n with the smallest n of that name that
// is still free. Each renaming is appended to `renamed` (when given) as the translated
// "campo '{}' duplicato: rinominato in '{}'" (a radio group's once).
QStringList unique_field_names(const QVariantList& records, QStringList* renamed = nullptr,
                               const QSet<QString>& taken = {});

} // namespace forms
