// morvena-cli text / search: the words of a PDF's pages and a search over them, as JSON.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "cli/json_out.h"
#include "core/text/text_extract.h"

namespace {

// One page of the result, {"page": N, "words": [[x0,y0,x1,y1,text,block,line,word],...]},
// appended to `out`.
void append_page(QByteArray& out, int index, const QList<text_extract::Word>& words) {
  out.append("{\"page\":");
  out.append(QByteArray::number(index + 1));
  out.append(",\"words\":[");
  for (qsizetype k = 0; k < words.size(); ++k) {
    const text_extract::Word& w = words.at(k);
    if (k > 0)
      out.append(',');
    out.append('[');
    for (const double v : {w.x0, w.y0, w.x1, w.y1}) {
      cli::append_json_number(out, v);
      out.append(',');
    }
    cli::append_json_string(out, w.text);
    out.append(',');
    out.append(QByteArray::number(w.block));
    out.append(',');
    out.append(QByteArray::number(w.line));
    out.append(',');
    out.append(QByteArray::number(w.word));
    out.append(']');
  }
  out.append("]}");
}

int run_text(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QByteArray out;
  if (args.has(QStringLiteral("--page"))) {
    const int n = cli::page_number(QStringLiteral("--page"), args.value(QStringLiteral("--page")),
                                   doc.page_count());
    out.append('[');
    append_page(out, n - 1, text_extract::page_words(doc, n - 1));
    out.append("]\n");
    cli::write_stdout(out);
    return 0;
  }
  // Written page by page as the words come: a long document's result is never held whole.
  out.append('[');
  text_extract::for_each_page_words(doc, [&](int page, const QList<text_extract::Word>& words) {
    if (page > 0)
      out.append(',');
    append_page(out, page, words);
    if (out.size() > (1 << 16)) {
      cli::write_stdout(out);
      out.clear();
    }
  });
  out.append("]\n");
  cli::write_stdout(out);
  return 0;
}

int run_search(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 2)
    throw cli::UsageError(QStringLiteral("expected an input PDF and a query"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QByteArray out("[");
  bool first = true;
  for (const text_extract::Hit& h : text_extract::search(doc, args.positional.at(1))) {
    out.append(first ? "{\"page\":" : ",{\"page\":");
    first = false;
    out.append(QByteArray::number(h.page + 1));
    out.append(",\"box\":[");
    const double box[4] = {h.box.left(), h.box.top(), h.box.right(), h.box.bottom()};
    for (int i = 0; i < 4; ++i) {
      if (i > 0)
        out.append(',');
      cli::append_json_number(out, box[i]);
    }
    out.append("]}");
  }
  out.append("]\n");
  cli::write_stdout(out);
  return 0;
}

const cli::CliRegistration
    reg_text("text", "the words of a PDF's pages with their boxes",
             "usage: morvena-cli text IN.pdf [--page N] [--password PW]\n"
             "Prints [{\"page\": N, \"words\": [[x0,y0,x1,y1,text,block,line,word],...]},...]\n"
             "for every page, or only page N (1-based). Boxes are points from the page's\n"
             "top-left corner, y downwards, to a thousandth of a point; words are in reading\n"
             "order. The result is written page by page as the words are read.",
             &run_text);

const cli::CliRegistration
    reg_search("search", "find a text in a PDF (case-insensitive, within one line)",
               "usage: morvena-cli search IN.pdf QUERY [--password PW]\n"
               "Prints [{\"page\": N, \"box\": [x0,y0,x1,y1]},...] in page order (1-based\n"
               "pages, points from the page's top-left corner). Several words in QUERY match\n"
               "consecutive words of one line, each containing its term.",
               &run_search);

} // namespace
