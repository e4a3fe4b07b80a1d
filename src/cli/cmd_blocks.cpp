// morvena-cli blocks / rewrite-block: the paragraphs and lists of a page, and the rewrite of
// the one under a point with new text, reflowed.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "cli/page_query.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_edit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>

namespace {

// Has two forms: with --at it prints the single block under the point as an object, without it the
// list of blocks for the page or range asked for. Only the first form can fail for lack of text; a
// page without blocks is not an error in the second.
int run_blocks(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page"),
                                           QStringLiteral("--pages"), QStringLiteral("--at"),
                                           QStringLiteral("--jobs")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  std::optional<QPointF> at;
  if (args.has(QStringLiteral("--at"))) {
    // A point belongs to one page, so a range cannot be combined with it. This and the point's
    // syntax are checked before the query is read, so a mistake in either is reported first.
    if (args.has(QStringLiteral("--pages")))
      throw cli::UsageError(QStringLiteral("--at goes with --page N, not --pages"));
    at = cli::point_option(args.value(QStringLiteral("--at")));
  }
  const cli::PageQuery query = cli::read_page_query(args, args.positional.at(0));
  if (!at) {
    // The subcommand's name and input path go along with the query, while the callback turns one
    // page of a document into its JSON array. It captures nothing and depends only on the document
    // and page index it is handed.
    const QStringList command{QStringLiteral("blocks"), args.positional.at(0)};
    cli::print_page_results(query, command, "blocks", [](const PdfiumDocument& doc, int page) {
      return QJsonArray::fromVariantList(text_edit::page_block_records(doc, page));
    });
    return 0;
  }
  // The page is looked up at index 0 of the query's document, not at its number in the input file,
  // which is query.first + 1. With --page 7, query.first is 6, the lookup uses index 0 and the
  // message below says page 7.
  const std::optional<QVariantMap> block =
      text_edit::find_block_at(query.pdf(), 0, at->x(), at->y());
  if (!block)
    throw MorvenaError(fill(
        ::tr("nessun testo qui ({},{} a pagina {})"),
        {QString::number(at->x()), QString::number(at->y()), QString::number(query.first + 1)}));
  cli::print_json(QJsonObject::fromVariantMap(*block));
  return 0;
}

// Checks the options, reads the new text, opens the document, finds the block, edits it in memory
// and saves last. An exception at any step before save_document() leaves the output unwritten,
// which is what the usage text promises when there is no text or no room.
int run_rewrite(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page"),
                                           QStringLiteral("--at"), QStringLiteral("--text-file"),
                                           QStringLiteral("-o")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  // The four required options are fetched before any file is read, so a missing one is a usage
  // error even if the input cannot be opened either.
  const QString page_text = args.required(QStringLiteral("--page"));
  const QPointF at = cli::point_option(args.required(QStringLiteral("--at")));
  const QString text_file = args.required(QStringLiteral("--text-file"));
  const QString out = args.required(QStringLiteral("-o"));
  // Bytes that are not valid UTF-8 become replacement characters here rather than an error.
  const QString new_text = QString::fromUtf8(cli::read_input(text_file));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  // The page number can be checked only now, because its upper limit comes from the opened
  // document. From here on n is 1-based for messages, and the calls on the document take n - 1:
  // --page 3 edits index 2.
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  // Must come before find_block_at(), the first call here that works on the page's content.
  doc.require_page_within_decode_budget(n - 1);
  const std::optional<QVariantMap> block = text_edit::find_block_at(doc, n - 1, at.x(), at.y());
  if (!block)
    throw MorvenaError(
        fill(::tr("nessun testo qui ({},{} a pagina {})"),
             {QString::number(at.x()), QString::number(at.y()), QString::number(n)}));
  // The block found above is the handle for the edit: it describes the page as it stands, so
  // nothing may change the document between the lookup and this call.
  const text_edit::BlockEditResult done = text_edit::apply_block_edit(doc, n - 1, *block, new_text);
  cli::save_document(doc, out);
  QJsonObject report;
  // The report mixes two moments. old_text, mode, align and bbox come from the block as found
  // before the edit, and bbox is therefore the old area, not that of the new text; the values read
  // from done describe the edit's outcome.
  report.insert(QStringLiteral("old_text"), block->value(QStringLiteral("edit_text")).toString());
  report.insert(QStringLiteral("mode"), block->value(QStringLiteral("mode")).toString());
  report.insert(QStringLiteral("align"), block->value(QStringLiteral("align")).toString());
  report.insert(QStringLiteral("rewrite"), done.way);
  report.insert(QStringLiteral("lines_before"), done.lines_before);
  report.insert(QStringLiteral("lines_after"), done.lines_after);
  report.insert(QStringLiteral("embedded_font"), done.used_original);
  report.insert(QStringLiteral("fonts"), QJsonArray::fromStringList(done.fonts));
  report.insert(QStringLiteral("shift"), done.shift);
  report.insert(QStringLiteral("overflow"), done.overflow);
  report.insert(QStringLiteral("bbox"),
                QJsonArray::fromVariantList(block->value(QStringLiteral("bbox")).toList()));
  cli::print_json(report);
  return 0;
}

// Constructing this object is what makes the subcommand known; nothing else in this file refers to
// it. The usage text lists the keys of the printed block, so a change to the records must be
// repeated there.
const cli::CliRegistration reg_blocks(
    "blocks", "the paragraphs and lists of a page, as the eye groups its lines",
    "usage: morvena-cli blocks IN.pdf (--page N [--at X,Y] | --pages FIRST-LAST [--jobs N])\n"
    "       [--password PW]\n"
    "Prints the block under X,Y (points from the page's top-left corner) on page N, or\n"
    "without --at every block of the page as a list, top to bottom. A block is\n"
    "{\"bbox\",\"lines\":[{\"text\",\"spans\",\"baseline\",\"bbox\"}],\"style\",\"align\"\n"
    "(left/right/center/justify),\"line_h\",\"mode\" (list/paragraph/lines),\n"
    "\"first_baseline\",\"list\" ({\"levels\":[{\"bullet_x\",\"text_x\",\"bullet\"}],...} or\n"
    "null),\"edit_text\",\"right_limit\",\"left_limit\",\"line_styles\",\"gaps\"}.\n"
    "No text under the point: exit 1. With --pages, every block of pages FIRST to LAST in\n"
    "one run: [{\"page\": N, \"blocks\": [...]},...] in page order, each \"blocks\" what\n"
    "--page N prints. Only the pages asked for are read from the file; a long range by\n"
    "--jobs worker processes (default: one per core), each over a part of it.",
    &run_blocks);

// The keys listed in this text are those run_rewrite() inserts into its report, and the two must
// change together.
const cli::CliRegistration reg_rewrite(
    "rewrite-block", "rewrite the paragraph or list under a point with new text, reflowed",
    "usage: morvena-cli rewrite-block IN.pdf --page N --at X,Y --text-file NEW.txt -o OUT.pdf\n"
    "       [--password PW]\n"
    "Replaces the block under X,Y on page N by the UTF-8 text of NEW.txt (lines at LF, as\n"
    "in the block's edit_text). A left-aligned or justified paragraph is reflowed keeping\n"
    "each word's style, a justified one flush to both edges again; a list keeps its levels\n"
    "(four leading spaces or a TAB per level) and is renumbered; other blocks keep their\n"
    "unchanged rows. The content below moves when the block grows or shrinks.\n"
    "Prints {\"old_text\",\"mode\",\"align\",\"rewrite\",\"lines_before\",\n"
    "\"lines_after\",\"embedded_font\",\"fonts\",\"shift\",\"overflow\",\"bbox\"}.\n"
    "No text under the point, or no room left below: exit 1 and nothing written.",
    &run_rewrite);

} // namespace
