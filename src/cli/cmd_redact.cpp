// morvena-cli redact: areas and search hits taken out of the document (text, images, paths,
// annotations), filled with a colour, with the document-wide removals on request.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/doc_backend.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/redaction/redact.h"
#include "core/redaction/search_marks.h"

#include <QColor>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Turns one input PDF into a redacted copy and reports the outcome as JSON. Repeatable options are
// pulled out of argv first and the rest goes through the ordinary parser; together they give the
// redaction options and a list of search rules, checked before the document is opened. Areas are
// read after that, because they need the page count. Areas and search hits then become one list of
// marks, applied to a single byte snapshot. Writing follows the redaction, so a failure before it
// leaves the output path untouched.
struct Repeated {
  QStringList areas, terms, expressions, patterns;
  QStringList rest;
};

// --area, --search, --regex and --pattern may each come many times; the parser keeps one value
// per option, so they are taken out first.
Repeated take_repeated(const QStringList& argv) {
  Repeated out;
  for (qsizetype i = 0; i < argv.size(); ++i) {
    const QString& a = argv.at(i);
    // Picks the list this option fills. A null pointer means the argument is not one of the four,
    // and it goes on to cli::parse in its original order.
    QStringList* into = a == QLatin1String("--area")      ? &out.areas
                        : a == QLatin1String("--search")  ? &out.terms
                        : a == QLatin1String("--regex")   ? &out.expressions
                        : a == QLatin1String("--pattern") ? &out.patterns
                                                          : nullptr;
    if (!into) {
      out.rest.append(a);
      continue;
    }
    if (i + 1 >= argv.size())
      throw cli::UsageError(a + QStringLiteral(" needs a value"));
    // Takes the next argument whatever it looks like and steps past it: in "--search --text" the
    // term is "--text", and the loop does not see it as an option. The check above keeps the index
    // in range.
    into->append(argv.at(++i));
  }
  return out;
}

// "PAGE:x0,y0,x1,y1" → a mark (page 0-based, points from the top-left corner).
redaction::Mark area_of(const QString& text, int page_count) {
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d+)\\s*:(.*)$"));
  const QRegularExpressionMatch m = form.match(text);
  // A text that does not match the form gives an empty list, so the single test for four parts
  // covers a missing page number as well as too few or too many coordinates.
  const QStringList parts = m.hasMatch() ? m.captured(2).split(QLatin1Char(',')) : QStringList();
  if (parts.size() != 4)
    throw cli::UsageError(QStringLiteral("--area takes PAGE:x0,y0,x1,y1, not \"") + text +
                          QLatin1Char('"'));
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts.at(i).trimmed().toDouble(&ok);
    if (!ok || !cli::is_coordinate(v[i]))
      throw cli::UsageError(QStringLiteral("--area: \"") + parts.at(i).trimmed() +
                            QStringLiteral("\" is not a coordinate in points"));
  }
  const int page = cli::page_number(QStringLiteral("--area"), m.captured(1), page_count);
  // The corners may come in any order: "2:100,50,40,90" becomes x 40 to 100 and y 50 to 90, a 60
  // by 40 rectangle, stored with page index 1. Normalizing has to precede the size test, which
  // would otherwise refuse swapped corners as negative sizes.
  const QRectF rect = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
  if (!(rect.width() > 0) || !(rect.height() > 0))
    throw cli::UsageError(QStringLiteral("--area \"") + text +
                          QStringLiteral("\" has no width or no height"));
  return redaction::Mark{page - 1, rect};
}

// Works in two halves around open_document. Above it stand the checks that the arguments alone can
// settle, refused as UsageError before the input is opened; below it comes what depends on the
// document, such as the page range of --area and the owner password.
int run(const QStringList& raw) {
  const Repeated repeated = take_repeated(raw);
  const cli::Args args =
      cli::parse(repeated.rest,
                 {QStringLiteral("-o"), QStringLiteral("--password"), QStringLiteral("--color"),
                  QStringLiteral("--text")},
                 {QStringLiteral("--metadata"), QStringLiteral("--attachments"),
                  QStringLiteral("--javascript"), QStringLiteral("--hidden-layers"),
                  QStringLiteral("--bookmarks")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));

  redaction::Options options;
  if (args.has(QStringLiteral("--color"))) {
    const QColor c = QColor::fromString(args.value(QStringLiteral("--color")).trimmed());
    if (!c.isValid())
      throw cli::UsageError(QStringLiteral("--color takes #RRGGBB or a colour name"));
    // Components are fractions from 0 to 1: #FF8000 gives red 1, green about 0.502 and blue 0.
    // Without --color the defaults of Options stay in place.
    options.red = c.redF(), options.green = c.greenF(), options.blue = c.blueF();
  }
  // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
  options.overlay_text = args.value(QStringLiteral("--text"));
  if (options.overlay_text.contains(QLatin1Char('\n')) || options.overlay_text.size() > 200)
    throw cli::UsageError(QStringLiteral("--text: one line of at most 200 characters"));
  options.metadata = args.has(QStringLiteral("--metadata"));
  options.attachments = args.has(QStringLiteral("--attachments"));
  options.javascript = args.has(QStringLiteral("--javascript"));
  options.hidden_layers = args.has(QStringLiteral("--hidden-layers"));
  options.bookmarks = args.has(QStringLiteral("--bookmarks"));

  QList<redaction::SearchRule> rules;
  for (const QString& t : repeated.terms)
    rules.append({redaction::SearchRule::Term, t});
  for (const QString& e : repeated.expressions)
    rules.append({redaction::SearchRule::Expression, e});
  for (const QString& p : repeated.patterns) {
    // Names are checked here so that the message can list the accepted ones; the rules as a whole
    // are checked below.
    if (!redaction::pattern_names().contains(p))
      throw cli::UsageError(QStringLiteral("--pattern is one of ") +
                            redaction::pattern_names().join(QStringLiteral(", ")));
    rules.append({redaction::SearchRule::Pattern, p});
  }
  try {
    // Checks the rules before the document is opened, and turns an ArgumentError into a UsageError
    // so that a bad rule is reported like any other wrong argument.
    redaction::check_rules(rules);
  } catch (const ArgumentError& e) {
    throw cli::UsageError(e.message());
  }
  // A document-wide removal is enough on its own, with no marks at all. --bookmarks is left out of
  // the test because it acts on bookmarks that lead into a mark, and --color and --text only shape
  // how a mark is filled.
  if (repeated.areas.isEmpty() && rules.isEmpty() && !options.metadata && !options.attachments &&
      !options.javascript && !options.hidden_layers)
    throw cli::UsageError(
        QStringLiteral("nothing to redact: give --area, --search, --regex or --pattern"));

  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // Without the owner's password the owner's restrictions cannot be kept for a rewritten copy.
  if (doc.source_encrypted() && !doc.source_owner_matched())
    throw MorvenaError(tr("Il file è protetto: per la redazione serve la password del "
                          "proprietario (--password)."));
  QList<redaction::Mark> marks;
  for (const QString& a : repeated.areas)
    marks.append(area_of(a, doc.page_count()));
  // Search and redaction must work on the same bytes, so that the places found are the places
  // removed. The snapshot is taken once and passed to both.
  const QByteArray bytes = doc.tobytes();
  const QList<redaction::SearchHit> hits = redaction::search_hits(bytes, rules);
  marks.append(redaction::marks_of(hits));

  const redaction::Result result = redaction::apply(bytes, marks, options);
  cli::warn_signatures(doc);
  // A protected input stays protected as it was: same passwords, same permissions.
  write_file_atomic(out, doc.protect_like_source(result.bytes));
  // "marks" counts the areas plus the marks made from hits, while "hits" counts search results
  // alone: two areas and three marks from hits give 5 marks.
  QVariantMap report = result.record(int(marks.size()));
  report.insert(QStringLiteral("hits"), int(hits.size()));
  cli::print_json(QJsonObject::fromVariantMap(report));
  return 0;
}

// run and reg sit in the unnamed namespace, which lets other command files use the same names
// without a clash at link time.
const cli::CliRegistration reg(
    "redact", "remove marked areas and search hits from text, images, drawings and annotations",
    "usage: morvena-cli redact IN.pdf -o OUT.pdf [--password PW]\n"
    "  [--area PAGE:x0,y0,x1,y1]... [--search TERM]... [--regex RE]...\n"
    "  [--pattern email|phone|iban|codice_fiscale]...\n"
    "  [--color #RRGGBB] [--text OVERLAY]\n"
    "  [--metadata] [--attachments] [--javascript] [--hidden-layers] [--bookmarks]\n"
    "Areas are points from the page's top-left corner, y downwards (the boxes `text` and\n"
    "`search` print). Every hit of a term (case-insensitive), an expression or a pattern is\n"
    "marked too. Under each mark the glyphs leave the text (invisible text and forms too),\n"
    "the images' pixels take the colour in the image data, drawings wholly inside go (one that\n"
    "crosses the edge stays, covered), annotations and fields reaching in are removed; then\n"
    "the area is filled with the colour (black by default) and OVERLAY written over it.\n"
    "--metadata, --attachments, --javascript and --hidden-layers remove those from the whole\n"
    "document; --bookmarks the bookmarks whose destination lies in a mark.\n"
    "A protected input needs its owner password and stays protected. Nothing is written when\n"
    "a page under a mark cannot be read or text would stay under a mark.\n"
    "Prints {\"marks\": N, \"hits\": N, \"pages\": [{\"page\", \"glyphs\", \"images\", \"paths\",\n"
    "\"annotations\", \"hidden\"}], \"document\": {...}}; \"font_glyphs\" in \"document\" counts the\n"
    "glyph outlines emptied in embedded TrueType subsets (of composite fonts) because no text\n"
    "shows them any more; other fonts keep every glyph.",
    &run);

} // namespace
