// morvena-cli text / search: the words of a PDF's pages and a search over them, as JSON.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/text/text_extract.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonArray words_json(const QList<text_extract::Word>& words) {
  QJsonArray out;
  for (const text_extract::Word& w : words)
    out.append(QJsonArray::fromVariantList(text_extract::word_tuple(w)));
  return out;
}

QJsonObject page_json(int index, const QList<text_extract::Word>& words) {
  QJsonObject o;
  o.insert(QStringLiteral("page"), index + 1);
  o.insert(QStringLiteral("words"), words_json(words));
  return o;
}

int run_text(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QJsonArray out;
  if (args.has(QStringLiteral("--page"))) {
    const int n = cli::page_number(QStringLiteral("--page"), args.value(QStringLiteral("--page")),
                                   doc.page_count());
    out.append(page_json(n - 1, text_extract::page_words(doc, n - 1)));
  } else {
    const QList<QList<text_extract::Word>> all = text_extract::document_words(doc);
    for (qsizetype i = 0; i < all.size(); ++i)
      out.append(page_json(static_cast<int>(i), all.at(i)));
  }
  cli::print_json(out);
  return 0;
}

int run_search(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password")});
  if (args.positional.size() != 2)
    throw cli::UsageError(QStringLiteral("expected an input PDF and a query"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QJsonArray out;
  for (const text_extract::Hit& h : text_extract::search(doc, args.positional.at(1))) {
    QJsonObject o;
    o.insert(QStringLiteral("page"), h.page + 1);
    o.insert(QStringLiteral("box"),
             QJsonArray{h.box.left(), h.box.top(), h.box.right(), h.box.bottom()});
    out.append(o);
  }
  cli::print_json(out);
  return 0;
}

const cli::CliRegistration
    reg_text("text", "the words of a PDF's pages with their boxes",
             "usage: morvena-cli text IN.pdf [--page N] [--password PW]\n"
             "Prints [{\"page\": N, \"words\": [[x0,y0,x1,y1,text,block,line,word],...]},...]\n"
             "for every page, or only page N (1-based). Boxes are points from the page's\n"
             "top-left corner, y downwards; words are in reading order.",
             &run_text);

const cli::CliRegistration
    reg_search("search", "find a text in a PDF (case-insensitive, within one line)",
               "usage: morvena-cli search IN.pdf QUERY [--password PW]\n"
               "Prints [{\"page\": N, \"box\": [x0,y0,x1,y1]},...] in page order (1-based\n"
               "pages, points from the page's top-left corner). Several words in QUERY match\n"
               "consecutive words of one line, each containing its term.",
               &run_search);

} // namespace
