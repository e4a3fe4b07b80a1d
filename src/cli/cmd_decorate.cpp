// morvena-cli decorate: page numbers, Bates numbers, header and footer and a watermark in one
// run, laid in that order (the watermark under everything unless --over).
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/document/doc_backend.h"
#include "core/tools/page_decorations.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// --start, --position, --suffix, --digits and --skip-first belong to the --numbers or
// --bates given last before them; they are renamed after it so that one run can carry both.
QStringList bind_group_options(const QStringList& argv) {
  static const QStringList numbers_only = {QStringLiteral("--skip-first")};
  static const QStringList bates_only = {QStringLiteral("--suffix"), QStringLiteral("--digits")};
  static const QStringList shared = {QStringLiteral("--start"), QStringLiteral("--position")};
  // These are the names as typed, before renaming, of the options that take the next argument as
  // their value. An option missing here would have its value examined as an option itself: without
  // --header in the set, a header text of "--start" would be renamed or refused.
  static const QStringList valued = {
      QStringLiteral("-o"),       QStringLiteral("--password"),  QStringLiteral("--numbers"),
      QStringLiteral("--bates"),  QStringLiteral("--header"),    QStringLiteral("--footer"),
      QStringLiteral("--date"),   QStringLiteral("--watermark"), QStringLiteral("--opacity"),
      QStringLiteral("--angle"),  QStringLiteral("--start"),     QStringLiteral("--position"),
      QStringLiteral("--suffix"), QStringLiteral("--digits"),    QStringLiteral("--pages"),
      QStringLiteral("--margin")};
  QStringList out;
  // Holds "numbers" or "bates", whichever option was met last, and stays empty until one appears.
  QString group;
  for (qsizetype i = 0; i < argv.size(); ++i) {
    const QString& a = argv.at(i);
    if (a == QLatin1String("--numbers") || a == QLatin1String("--bates"))
      group = a.mid(2);
    // For example, "--numbers F --start 5 --bates AB --start 100" becomes "--numbers F
    // --numbers-start 5 --bates AB --bates-start 100", so the two starts no longer collide when
    // parsed.
    if (shared.contains(a) || numbers_only.contains(a) || bates_only.contains(a)) {
      if (group.isEmpty())
        throw cli::UsageError(a + QStringLiteral(" belongs after --numbers or --bates"));
      // The shared options pass this test under either group. "--bates AB --skip-first" is stopped
      // here, where the message can still use the name the user typed.
      if ((numbers_only.contains(a) && group != QLatin1String("numbers")) ||
          (bates_only.contains(a) && group != QLatin1String("bates")))
        throw cli::UsageError(a + QStringLiteral(" does not apply to --") + group);
      out.append(QStringLiteral("--") + group + QLatin1Char('-') + a.mid(2));
    } else {
      out.append(a);
    }
    // A value is copied as it is, even when it looks like an option.
    if (valued.contains(a) && i + 1 < argv.size())
      out.append(argv.at(++i));
  }
  return out;
}

// Takes the renamed option, such as --numbers-start, and returns 1 when it is absent. The error
// says --start because that is what was typed.
qint64 start_of(const cli::Args& args, const QString& name) {
  if (!args.options.contains(name))
    return 1;
  // A failed conversion returns 0, which is also an accepted start, so only the flag tells "abc"
  // from "0".
  bool ok = false;
  const qint64 v = args.value(name).trimmed().toLongLong(&ok);
  // The check_ functions return a message, and an empty one means the value is accepted.
  if (!ok || !check_decoration_start(v).isEmpty())
    throw cli::UsageError(
        QStringLiteral("--start must be a whole number from 0 to %1").arg(DECORATION_MAX_START));
  return v;
}

// The label has to equal one of the entries of number_positions() exactly. The fallback goes
// through the same test, so a default that is not in that list would fail even without the option.
QString position_of(const cli::Args& args, const QString& name, const QString& fallback) {
  const QString label = args.value(name, fallback);
  if (!number_positions().contains(label))
    throw cli::UsageError(QStringLiteral("--position must be one of \"") +
                          number_positions().join(QStringLiteral("\", \"")) + QLatin1Char('"'));
  return label;
}

// size() counts UTF-16 units, so a character outside the basic plane, such as many emoji, counts
// as two towards the limit. Length is tested first and has its own message.
void require_text(const QString& option, const QString& text) {
  if (text.size() > DECORATION_MAX_TEXT)
    throw cli::UsageError(
        QStringLiteral("%1: at most %2 characters").arg(option).arg(DECORATION_MAX_TEXT));
  if (!check_decoration_text(text).isEmpty())
    throw cli::UsageError(option + QStringLiteral(": the text must stay on one line"));
}

// "L|C|R" -> a band; fewer parts leave the zones to the right empty.
QVariantMap band_of(const cli::Args& args, const QString& option, const QString& date) {
  if (!args.options.contains(option))
    return {};
  // Empty parts are kept, because the position of a part decides its zone: "|Title" gives an empty
  // left zone and "Title" in the centre.
  const QStringList zones = args.value(option).split(QLatin1Char('|'));
  // This limit also keeps the index into the three keys below within bounds.
  if (zones.size() > 3)
    throw cli::UsageError(option + QStringLiteral(" takes at most three zones: LEFT|CENTRE|RIGHT"));
  static const char* const keys[] = {"left", "center", "right"};
  QVariantMap band;
  bool any = false;
  for (qsizetype z = 0; z < zones.size(); ++z) {
    require_text(option, zones.at(z));
    band.insert(QLatin1String(keys[z]), zones.at(z));
    any = any || !zones.at(z).isEmpty();
  }
  // "||" yields three empty zones and counts as no band at all, just like a missing option.
  if (!any)
    return {};
  // The date is added only to a band that has some text, so an empty map can serve run() as the
  // sign that there is nothing to draw.
  band.insert(QStringLiteral("date"), date);
  return band;
}

// Options are renamed, parsed and checked first. Then the PDF's bytes pass from one layer to the
// next, and the output is written once at the end, so an error in any layer leaves no partly
// decorated file.
int run(const QStringList& raw) {
  // The parser sees the renamed options, so a new grouped option needs its bare name in
  // bind_group_options and its prefixed name here.
  const cli::Args args = cli::parse(
      bind_group_options(raw),
      {QStringLiteral("-o"), QStringLiteral("--password"), QStringLiteral("--numbers"),
       QStringLiteral("--numbers-start"), QStringLiteral("--numbers-position"),
       QStringLiteral("--bates"), QStringLiteral("--bates-start"),
       QStringLiteral("--bates-position"), QStringLiteral("--bates-suffix"),
       QStringLiteral("--bates-digits"), QStringLiteral("--header"), QStringLiteral("--footer"),
       QStringLiteral("--date"), QStringLiteral("--watermark"), QStringLiteral("--opacity"),
       QStringLiteral("--angle"), QStringLiteral("--pages"), QStringLiteral("--margin")},
      {QStringLiteral("--numbers-skip-first"), QStringLiteral("--over")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));

  // Every value is checked before the document is opened: a bad one writes nothing.
  const bool numbers = args.has(QStringLiteral("--numbers"));
  const QString format = args.value(QStringLiteral("--numbers"));
  if (numbers)
    require_text(QStringLiteral("--numbers"), format);
  // The start and position are worked out even without --numbers; they then take their defaults
  // and go unused.
  const qint64 numbers_start = start_of(args, QStringLiteral("--numbers-start"));
  const QString numbers_position =
      position_of(args, QStringLiteral("--numbers-position"), QStringLiteral("In basso al centro"));

  // The presence of --bates turns the layer on, not its text, so an empty prefix still gives plain
  // numbers.
  const bool bates = args.has(QStringLiteral("--bates"));
  const QString prefix = args.value(QStringLiteral("--bates"));
  const QString suffix = args.value(QStringLiteral("--bates-suffix"));
  require_text(QStringLiteral("--bates"), prefix);
  // The suffix is read under its renamed option but reported as --suffix, the name the user knows.
  require_text(QStringLiteral("--suffix"), suffix);
  const qint64 bates_start = start_of(args, QStringLiteral("--bates-start"));
  const int digits = args.integer(QStringLiteral("--bates-digits"), 6);
  if (!check_bates_digits(digits).isEmpty())
    throw cli::UsageError(
        QStringLiteral("--digits must be a whole number from 1 to %1").arg(BATES_MAX_DIGITS));
  const QString bates_position =
      position_of(args, QStringLiteral("--bates-position"), QStringLiteral("In basso a destra"));

  // One date serves both bands. It does not count as something to add, so --date alone ends in the
  // "nothing to add" error below.
  const QString date = args.value(QStringLiteral("--date"));
  require_text(QStringLiteral("--date"), date);
  const QVariantMap header = band_of(args, QStringLiteral("--header"), date);
  const QVariantMap footer = band_of(args, QStringLiteral("--footer"), date);

  const bool watermark = args.has(QStringLiteral("--watermark"));
  // The trimmed text is what gets measured and drawn, so blanks around it are dropped and a text
  // of blanks alone is refused.
  const QString text = args.value(QStringLiteral("--watermark")).trimmed();
  if (watermark && text.isEmpty())
    throw cli::UsageError(QStringLiteral("--watermark needs a text that is not only blanks"));
  require_text(QStringLiteral("--watermark"), text);
  const double opacity = args.number(QStringLiteral("--opacity"), 0.25);
  if (!check_watermark_opacity(opacity).isEmpty())
    throw cli::UsageError(QStringLiteral("--opacity must be a number from 0 to 1"));
  // Left unset without --angle, which add_watermark receives as a case apart from an explicit 0:
  // no angle means the diagonal, 0 is an angle like any other.
  std::optional<double> angle;
  if (args.has(QStringLiteral("--angle"))) {
    angle = args.number(QStringLiteral("--angle"), 0);
    if (!std::isfinite(*angle))
      throw cli::UsageError(QStringLiteral("--angle must be a number of degrees"));
  }
  // Options that only adjust a layer, such as --opacity or --margin, do not satisfy this test on
  // their own.
  if (!numbers && !bates && header.isEmpty() && footer.isEmpty() && !watermark)
    throw cli::UsageError(
        QStringLiteral("nothing to add: give --numbers, --bates, --header, --footer or "
                       "--watermark"));

  // The same scope goes to every layer, so --pages and --margin apply to all of them alike.
  DecorationScope scope;
  if (args.has(QStringLiteral("--margin"))) {
    scope.margin = args.number(QStringLiteral("--margin"), 0);
    // NaN compares false with both limits, so the range test alone would let it through; isfinite
    // stops it.
    if (!std::isfinite(*scope.margin) || *scope.margin < 0 || *scope.margin > DECORATION_MAX_MARGIN)
      throw cli::UsageError(QStringLiteral("--margin must be a number of points from 0 to 300"));
  }

  // The layers do not change this document. It supplies the starting bytes and the page count, and
  // at the end the protection to put back.
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // The list is read against the page count, so this value can be checked only once the document
  // is open. An error here still comes before anything is written.
  if (args.has(QStringLiteral("--pages")))
    scope.pages = cli::page_list(args.value(QStringLiteral("--pages")), doc.page_count());
  QByteArray bytes = doc.tobytes();
  QJsonArray layers;
  // Each call takes the bytes the previous one returned. The order matters to the result, since
  // texts at one position stack in the order they are laid.
  if (numbers) {
    bytes =
        add_page_numbers(bytes, format, numbers_position, {}, 10.0, {0.25, 0.25, 0.25},
                         numbers_start, args.has(QStringLiteral("--numbers-skip-first")), scope);
    // A name is added after its call returns, so the report lists the layers actually laid, in
    // order.
    layers.append(QStringLiteral("numbers"));
  }
  if (bates) {
    bytes = add_bates(bytes, prefix, bates_start, digits, suffix, bates_position, {}, 9.0,
                      {0.15, 0.15, 0.15}, scope);
    layers.append(QStringLiteral("bates"));
  }
  // Both bands go in one call, and either may be an empty map.
  if (!header.isEmpty() || !footer.isEmpty()) {
    bytes = add_header_footer(bytes, header, footer, {}, 9.0, {0.2, 0.2, 0.2}, scope);
    layers.append(QStringLiteral("header_footer"));
  }
  if (watermark) {
    bytes = add_watermark(bytes, text, {}, {0.72, 0.72, 0.72}, opacity, true,
                          args.has(QStringLiteral("--over")), angle, scope);
    layers.append(QStringLiteral("watermark"));
  }
  // This runs before the protection is put back, so it needs no password, and before the write, so
  // a failure leaves an existing output file as it was.
  cli::require_pdf_pages(bytes);
  // A protected input stays protected as it was: same passwords, same permissions.
  write_file_atomic(out, doc.protect_like_source(bytes));
  cli::print_json(QJsonObject{{"pages", doc.page_count()}, {"layers", layers}});
  return 0;
}

// A namespace-scope object, so its constructor runs during static initialization and no other code
// in the file has to call it. The help text repeats defaults and limits held in the code above
// (start 1, 6 digits, opacity 0.25, margin 300); change them together.
const cli::CliRegistration reg(
    "decorate", "stamp page numbers, Bates numbers, header and footer or a watermark",
    "usage: morvena-cli decorate IN.pdf -o OUT.pdf [--password PW]\n"
    "  [--numbers FORMAT [--position LABEL] [--start N] [--skip-first]]\n"
    "  [--bates PREFIX [--suffix S] [--digits N] [--start N] [--position LABEL]]\n"
    "  [--header L|C|R] [--footer L|C|R] [--date TEXT]\n"
    "  [--watermark TEXT [--opacity F] [--angle DEG] [--over]]\n"
    "  [--pages LIST] [--margin PT]\n"
    "FORMAT: \"{n}\" is the page's number, \"{N}\" the last one (e.g. \"Pagina {n} di {N}\").\n"
    "--start and --position apply to the --numbers or --bates given before them; starts are\n"
    "0 to 999999999 (default 1), Bates digits 1 to 10 (default 6, zero padded).\n"
    "LABEL: \"In basso al centro\" (numbers' default), \"In basso a destra\" (Bates' default),\n"
    "\"In basso a sinistra\", \"In alto al centro\", \"In alto a destra\", \"In alto a "
    "sinistra\".\n"
    "Header and footer: three zones split by \"|\"; in them {n} is the page, {N} the page count\n"
    "and {date} the --date text (nothing without it). Texts: one line, at most 500 characters.\n"
    "Watermark: diagonal (or at --angle degrees), opacity 0 to 1 (default 0.25), under the\n"
    "content unless --over (scanned pages hide what lies under their image).\n"
    "Layers go on in the order numbers, Bates, header and footer, watermark.\n"
    "--pages (e.g. \"1,3-5\") stamps only those pages (numbers still count every page);\n"
    "--margin keeps the texts that many points from the page's edges (0 to 300).\n"
    "Texts at one position stack: a later one goes above (or below, at the top) the earlier.\n"
    "Prints {\"pages\": N, \"layers\": [...]}.",
    &run);

} // namespace
