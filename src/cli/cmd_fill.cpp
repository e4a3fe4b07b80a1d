// morvena-cli fill: values written into the PDF's own form, appearances drawn again.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/doc_backend.h"
#include "core/forms/acroform.h"
#include "core/forms/field_appearance.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/pdf_tools.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The value a field of the listing takes from the command line, or a MorvenaError that
// names the field. Check boxes take true/false or one of their states, radio groups one of
// their states (or Off); text and choice fields any text.
QVariant checked_value(const QVariantMap& field, const QVariant& given) {
  const QString name = field.value(QStringLiteral("name")).toString();
  const QString type = field.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("checkbox")) {
    // Booleans come from a JSON values file; --set delivers strings, which the next test turns
    // into booleans.
    if (given.typeId() == QMetaType::Bool)
      return given;
    const QString s = given.toString();
    // This comes before the state names, so "true" becomes a boolean even for a box whose own
    // state is called "true".
    if (s == QLatin1String("true") || s == QLatin1String("false"))
      return s == QLatin1String("true");
    // State names are compared exactly, including case: "off" is refused unless it is the box's
    // own state.
    if (s == field.value(QStringLiteral("on_state")).toString() || s == QLatin1String("Off"))
      return s;
    throw MorvenaError(
        fill(::tr("il campo '{}' è una casella di spunta: indica true, false o il suo stato '{}'"),
             {name, field.value(QStringLiteral("on_state")).toString()}));
  }
  if (type == QLatin1String("radio")) {
    const QString s = given.toString();
    const QStringList options = field.value(QStringLiteral("options")).toStringList();
    if (options.contains(s) || s == QLatin1String("Off"))
      return s;
    throw MorvenaError(
        fill(::tr("il campo '{}' è un gruppo di opzioni: indica uno tra {} oppure Off"),
             {name, options.join(QStringLiteral(", "))}));
  }
  if (type == QLatin1String("other"))
    throw MorvenaError(fill(::tr("il campo '{}' non si può compilare (tipo non gestito)"), {name}));
  // JSON booleans, arrays and objects have no plain text form to write here. Numbers pass and
  // become text, so 42 is filled in as "42".
  if (given.typeId() == QMetaType::Bool || given.typeId() == QMetaType::QVariantList ||
      given.typeId() == QMetaType::QVariantMap)
    throw MorvenaError(fill(::tr("il campo '{}' vuole un valore di testo"), {name}));
  // Text no installed font draws would show as empty boxes: the value is refused.
  if (const QString refused = forms::undrawable_value_message(given.toString()); !refused.isEmpty())
    throw MorvenaError(fill(::tr("il campo '{}' non è stato compilato: {}"), {name, refused}));
  return given.toString();
}

// "--set NAME=VALUE" pairs, taken out of argv. Several pairs may follow one --set.
QVariantMap take_set_pairs(QStringList& argv) {
  QVariantMap values;
  // The index moves on only past arguments that are kept. Removing one shifts the next into its
  // place, so advancing then would skip it.
  for (qsizetype i = 0; i < argv.size();) {
    if (argv.at(i) != QLatin1String("--set")) {
      ++i;
      continue;
    }
    argv.removeAt(i);
    bool any = false;
    // Pairs are taken until an argument has no "=" or starts with "--". In "--set A=1 B=2 -o
    // out.pdf" both pairs are taken and "-o" ends the run.
    while (i < argv.size() && argv.at(i).contains(QLatin1Char('=')) &&
           !argv.at(i).startsWith(QLatin1String("--"))) {
      const QString pair = argv.takeAt(i);
      // The first "=" separates name from value, so "note=a=b" sets "note" to "a=b". "note=" is
      // accepted and gives an empty value, while "=x" has no name and is refused.
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      if (eq == 0)
        throw cli::UsageError(QStringLiteral("--set needs NAME=VALUE, not '%1'").arg(pair));
      // A name given twice keeps its last value.
      values.insert(pair.left(eq), pair.mid(eq + 1));
      any = true;
    }
    if (!any)
      throw cli::UsageError(QStringLiteral("--set needs NAME=VALUE"));
  }
  return values;
}

QVariantMap read_values_file(const QString& path) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(cli::read_input(path), &error);
  // Valid JSON with another top-level type, such as an array, is refused too, because the values
  // are looked up by field name.
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    throw MorvenaError(fill(::tr("{}: non è un oggetto JSON di nomi di campo e valori"), {path}));
  return doc.object().toVariantMap();
}

int run(const QStringList& raw) {
  // A copy, because take_set_pairs removes what it reads. It has to run before cli::parse, which
  // is not told about --set and takes one value per option.
  QStringList argv = raw;
  const QVariantMap set_values = take_set_pairs(argv);
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--values"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  // True when both sources are missing or both are given. With neither, the two sides are true and
  // true; with both, false and false; with exactly one they differ.
  if (set_values.isEmpty() == !args.has(QStringLiteral("--values")))
    throw cli::UsageError(QStringLiteral("give either --set NAME=VALUE … or --values FILE"));
  const QString in = args.positional.at(0);
  cli::require_input_file(in);
  const QVariantMap given = args.has(QStringLiteral("--values"))
                                ? read_values_file(args.value(QStringLiteral("--values")))
                                : set_values;
  // The source bytes are kept because they are used twice: to fill the form, and afterwards as the
  // model for the result's protection.
  const QByteArray src = cli::read_input(in);
  const QString password = args.value(QStringLiteral("--password"));
  QByteArray result;
  try {
    // The values are checked against the form's own listing, read from the same parse.
    auto values_for = [&](const QVariantList& listing) {
      // Indexes the listing by full field name, so each given value is matched to its field by an
      // exact lookup.
      QVariantMap fields;
      for (const QVariant& f : listing) {
        const QVariantMap m = f.toMap();
        fields.insert(m.value(QStringLiteral("name")).toString(), m);
      }
      QVariantMap values;
      // Unknown names are gathered and reported together. A value that its field cannot take
      // throws at once from checked_value, so that error comes first even if unknown names were
      // already found.
      QStringList unknown;
      for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (!fields.contains(it.key()))
          unknown << it.key();
        else
          values.insert(it.key(), checked_value(fields.value(it.key()).toMap(), it.value()));
      }
      if (!unknown.isEmpty())
        throw MorvenaError(
            fill(::tr("campo inesistente: {}"), {unknown.join(QStringLiteral(", "))}));
      return values;
    };
    // A protected form stays protected as it was: same passwords, same permissions.
    result = protect_like(forms::fill_fields_checked(src, values_for, password), src, password);
  } catch (const PasswordError&) {
    throw MorvenaError(fill(args.has(QStringLiteral("--password"))
                                ? ::tr("{}: password errata")
                                : ::tr("{}: il file richiede una password (--password PW)"),
                            {in}));
  }
  // The result already has its protection back at this point, so the check needs the password. It
  // runs before the write, so a result that fails it never reaches the output path.
  cli::require_pdf_pages(result, password);
  write_file_atomic(out, result);
  // Any refused value or unknown name has thrown by now, so the number of values given is the
  // number filled.
  cli::print_json(QJsonObject{{"filled", double(given.size())}});
  return 0;
}

const cli::CliRegistration
    reg("fill", "fill the PDF's own form (AcroForm) and draw the values",
        "usage: morvena-cli fill IN.pdf -o OUT.pdf (--set NAME=VALUE … | --values VALUES.json)\n"
        "                        [--password PW]\n"
        "NAME is the field's full name as `fields` lists it. Text and choice fields take any\n"
        "text; check boxes true, false or their state name; radio groups the state to select\n"
        "(or Off). VALUES.json is an object {\"name\": value, …} (check boxes may take JSON\n"
        "booleans). An unknown name or a value a field cannot take fails (exit 1) and writes\n"
        "nothing. A protected input gives an output protected as it was. A signed input gets\n"
        "the values as one revision appended to its bytes, so its signatures stay valid (a\n"
        "form filled after them); a document certified with no changes allowed, or a field a\n"
        "signature locks, fails (exit 1) and writes nothing. Prints {\"filled\": N}.",
        &run);

} // namespace
