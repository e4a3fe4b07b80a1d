// morvena-cli spans / replace-text: the text objects of a page, and the rewrite of the one
// under a point.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/text/text_edit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>

namespace {

int run_spans(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString page_text = args.required(QStringLiteral("--page"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  cli::print_json(QJsonArray::fromVariantList(text_edit::page_spans(doc, n - 1)));
  return 0;
}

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
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  const std::optional<QVariantMap> span = text_edit::find_span_at(doc, n - 1, at.x(), at.y());
  if (!span)
    throw MorvenaError(
        fill(::tr("nessun testo qui ({},{} a pagina {})"),
             {QString::number(at.x()), QString::number(at.y()), QString::number(n)}));
  const text_edit::SpanEditResult done = text_edit::apply_span_edit(doc, n - 1, *span, new_text);
  cli::save_document(doc, out);
  QJsonObject report;
  report.insert(QStringLiteral("old_text"), span->value(QStringLiteral("text")).toString());
  report.insert(QStringLiteral("new_text"), new_text);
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

const cli::CliRegistration
    reg_spans("spans", "the text objects of a page, row by row, with font, size and colour",
              "usage: morvena-cli spans IN.pdf --page N [--password PW]\n"
              "Prints [{\"text\",\"bbox\":[x0,y0,x1,y1],\"font\",\"rawfont\",\"size\",\n"
              "\"color\":[r,g,b],\"baseline\",\"origin\",\"obj_origin\"},...] for the visible\n"
              "text of page N (1-based). bbox and baseline are points from the page's top-left\n"
              "corner; origin and obj_origin are PDF points (y upwards); colours are 0-1.\n"
              "The real font: font_family and font_style (the embedded program's names),\n"
              "font_class (serif, sans, mono, script), font_bold, font_italic, and\n"
              "font_reusable (new text can be written in the embedded program); font is the\n"
              "catalogue key of that class used when the document's font cannot draw a text.",
              &run_spans);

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
