// morvena-cli outline and set-outline: the document's bookmarks as JSON, and a PDF written
// with an outline read from a JSON file.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/i18n/i18n.h"
#include "core/outline/outline.h"
#include "core/platform/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The records with their destination pages counted from `shift` more (1-based on the
// command line, 0-based in the records).
QVariantList shifted(const QVariantList& items, int shift) {
  // Builds a new list and leaves `items` as it was. The same shift is applied at every depth: +1
  // turns page 0 into 1 for printing, -1 turns it back for writing.
  QVariantList out;
  for (const QVariant& v : items) {
    if (v.typeId() != QMetaType::QVariantMap) {
      out.append(v); // refused by the writer with its own message
      continue;
    }
    QVariantMap item = v.toMap();
    if (item.contains(QStringLiteral("dest"))) {
      // toMap returns a copy, so the changed map has to be inserted again below. A "dest" that is
      // not a map comes back as an empty one.
      QVariantMap dest = item.value(QStringLiteral("dest")).toMap();
      bool ok = false;
      const int page = dest.value(QStringLiteral("page")).toInt(&ok);
      // A missing or non-numeric page leaves ok false and is passed on unshifted. No range is
      // checked here: a typed page 0 becomes -1.
      if (ok)
        dest.insert(QStringLiteral("page"), page + shift);
      item.insert(QStringLiteral("dest"), dest);
    }
    // Set on every record, so an item without "children" gains an empty list. That empty list also
    // ends the recursion.
    item.insert(QStringLiteral("children"),
                shifted(item.value(QStringLiteral("children")).toList(), shift));
    out.append(item);
  }
  return out;
}

// Prints the outline with pages counted from 1, the form run_set_outline accepts, so the output
// can be edited and fed back.
int run_outline(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  cli::print_json(QJsonArray::fromVariantList(shifted(doc.outline(), 1)));
  return 0;
}

// Reads and parses the JSON before opening the PDF, then replaces the outline in memory and saves.
// If set_outline throws, save_document is not reached and OUT is not written.
int run_set_outline(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--outline"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString file = args.required(QStringLiteral("--outline"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(cli::read_input(file), &error);
  // Text that does not parse and valid JSON with an object at the top level get the same message;
  // an empty array passes.
  if (error.error != QJsonParseError::NoError || !json.isArray())
    throw MorvenaError(fill(::tr("{}: non è un elenco JSON di segnalibri"), {file}));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // Undoes the shift made for printing: page 1 in the file becomes 0 in the record.
  doc.set_outline(shifted(json.array().toVariantList(), -1));
  cli::warn_signatures(doc);
  cli::save_document(doc, out);
  return 0;
}

// Registers the command when static objects are constructed, before main runs. The two objects
// need different names because they share one unnamed namespace.
const cli::CliRegistration reg_outline(
    "outline", "print the document's outline (bookmarks) as JSON",
    "usage: morvena-cli outline IN.pdf [--password PW]\n"
    "Prints a JSON list of bookmarks, each with title, open, bold, italic, color ([r,g,b] in\n"
    "0..1, when set), dest (page (1-based), kind XYZ|Fit|FitH|FitV|FitR|FitB|FitBH|FitBV with\n"
    "its numbers left, top, right, bottom, zoom in PDF points of the page as normalized, and\n"
    "name for a named destination), action (type, and uri for a link to the web), id, and\n"
    "children. A PDF without bookmarks prints [].",
    &run_outline);

const cli::CliRegistration reg_set_outline(
    "set-outline", "write a PDF whose outline (bookmarks) is read from a JSON file",
    "usage: morvena-cli set-outline IN.pdf --outline FILE.json -o OUT.pdf [--password PW]\n"
    "FILE.json is a list in the form the outline command prints (title, dest with a 1-based\n"
    "page, children, ...); [] removes the outline. A named destination is kept by name while\n"
    "it still leads to the same page. Every entry is checked before anything is written.",
    &run_set_outline);

} // namespace
