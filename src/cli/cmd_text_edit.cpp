// morvena-cli spans / replace-text: the text objects of a page, and the rewrite of the one
// under a point.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "cli/page_query.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/text/text_edit.h"
#include "core/text/text_edit_pdfium.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>

namespace {

// Leaves the choice between one page and a range to read_page_query, and the printing to
// print_page_results. What this command adds is the callback that turns one page into its JSON
// array.
int run_spans(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page"),
                                           QStringLiteral("--pages"), QStringLiteral("--jobs")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const cli::PageQuery query = cli::read_page_query(args, args.positional.at(0));
  // The subcommand and input path are given without the page options or the password; the page
  // selection travels separately in the query.
  const QStringList command{QStringLiteral("spans"), args.positional.at(0)};
  // The callback gets the document as a parameter and captures nothing, so it depends on no state
  // of this process beyond its two arguments.
  cli::print_page_results(query, command, "spans", [](const PdfiumDocument& doc, int page) {
    return QJsonArray::fromVariantList(text_edit::page_span_records(doc, page));
  });
  return 0;
}

// Reads the required options first, so a missing one fails before the input is opened. The edit is
// made on the working copy in memory and reaches the disk in save_document; an exception from an
// earlier step leaves the output path untouched.
int run_replace(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page"),
                        QStringLiteral("--at"), QStringLiteral("--text"), QStringLiteral("-o")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString page_text = args.required(QStringLiteral("--page"));
  const QPointF at = cli::point_option(args.required(QStringLiteral("--at")));
  const QString new_text = args.required(QStringLiteral("--text"));
  const QString out = args.required(QStringLiteral("-o"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // The page can be checked only once the document is open, because its upper bound is the page
  // count. From here n stays 1-based for messages, while the document calls take n - 1.
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  // This has to come before the search for the span, which needs the page's content: a page past
  // the decode budget is refused before that work starts.
  doc.require_page_within_decode_budget(n - 1);
  // An empty result means that no text object lies under the point. It is turned into an error
  // here, before any edit or save, so a missed point produces no output file.
  const std::optional<QVariantMap> span = text_edit::find_span_at(doc, n - 1, at.x(), at.y());
  if (!span)
    throw MorvenaError(
        fill(::tr("nessun testo qui ({},{} a pagina {})"),
             {QString::number(at.x()), QString::number(at.y()), QString::number(n)}));
  // The span found above tells the edit which object to rewrite. It is const, so it still
  // describes the text as it was before the edit when the report is built.
  const text_edit::SpanEditResult done = text_edit::apply_span_edit(doc, n - 1, *span, new_text);
  cli::save_document(doc, out);
  QJsonObject report;
  // old_text, rawfont and bbox come from the span found before the edit. The box reported is
  // therefore that of the replaced text, not of the new one, which may be wider or run over
  // several lines.
  report.insert(QStringLiteral("old_text"), span->value(QStringLiteral("text")).toString());
  report.insert(QStringLiteral("new_text"), new_text);
  // The word "embedded" stands in for a font name when the document's own font was used; otherwise
  // this is the font the edit chose. The boolean embedded_font below says the same without
  // comparing strings.
  report.insert(QStringLiteral("font"),
                done.used_original ? QStringLiteral("embedded") : done.font);
  report.insert(QStringLiteral("embedded_font"), done.used_original);
  report.insert(QStringLiteral("rawfont"), span->value(QStringLiteral("rawfont")).toString());
  report.insert(QStringLiteral("shifted"), done.shifted);
  report.insert(QStringLiteral("bbox"),
                QJsonArray::fromVariantList(span->value(QStringLiteral("bbox")).toList()));
  cli::print_json(report);
  return 0;
}

const cli::CliRegistration reg_spans(
    "spans", "the text objects of a page, row by row, with font, size and colour",
    "usage: morvena-cli spans IN.pdf (--page N | --pages FIRST-LAST [--jobs N])\n"
    "       [--password PW]\n"
    "Prints [{\"text\",\"bbox\":[x0,y0,x1,y1],\"font\",\"rawfont\",\"size\",\n"
    "\"color\":[r,g,b],\"baseline\",\"origin\",\"obj_origin\"},...] for the visible\n"
    "text of page N (1-based). bbox and baseline are points from the page's top-left\n"
    "corner; origin and obj_origin are PDF points (y upwards); colours are 0-1.\n"
    "The real font: font_family and font_style (the embedded program's names),\n"
    "font_class (serif, sans, mono, script), font_bold, font_italic, and\n"
    "font_reusable (new text can be written in the embedded program); font is the\n"
    "catalogue key of that class used when the document's font cannot draw a text.\n"
    "With --pages, pages FIRST to LAST in one run: [{\"page\": N, \"spans\": [...]},...]\n"
    "in page order, each \"spans\" what --page N prints. Only the pages asked for are\n"
    "read from the file; a long range by --jobs worker processes (default: one per\n"
    "core), each over a part of it.",
    &run_spans);

// The keys named in this help text are the ones run_replace inserts in its report, so a key added
// or renamed there has to be changed here too.
const cli::CliRegistration reg_replace(
    "replace-text", "rewrite the PDF's own text object under a point",
    "usage: morvena-cli replace-text IN.pdf --page N --at X,Y --text NEW -o OUT.pdf\n"
    "       [--password PW]\n"
    "Replaces the visible text object under X,Y (points from the page's top-left corner)\n"
    "on page N with NEW, in the document's embedded font when it can draw NEW, else in the\n"
    "nearest catalogue font. A line feed in NEW starts a new line and moves the content\n"
    "below down; an empty NEW removes the text. Prints {\"old_text\",\"new_text\",\"font\"\n"
    "(\"embedded\" or the catalogue font),\"embedded_font\",\"rawfont\",\"shifted\",\"bbox\"}.\n"
    "No text under the point: exit 1 and nothing written.",
    &run_replace);

} // namespace
