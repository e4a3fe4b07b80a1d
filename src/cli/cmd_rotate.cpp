// morvena-cli rotate: turns pages clockwise, baked into the page (no /Rotate left).
#include "cli/cli.h"
#include "cli/doc_io.h"

#include <QSet>

namespace {

// Turns the listed pages of one PDF by a quarter, half or three-quarter turn and saves the result
// to the output path. Arguments are checked before the document is opened; the page list is
// resolved afterwards, since it needs the page count.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--pages"),
                        QStringLiteral("--degrees"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  const QString list = args.required(QStringLiteral("--pages"));
  // The fallback of 0 is not an accepted angle, so leaving out --degrees is refused by the next
  // test.
  const int degrees = args.integer(QStringLiteral("--degrees"), 0);
  if (degrees != 90 && degrees != 180 && degrees != 270)
    throw cli::UsageError(QStringLiteral("--degrees must be 90, 180 or 270"));
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  QSet<int> done; // a page named twice is turned once
  QList<int> pages;
  for (int index : cli::page_list(list, doc.page_count()))
    if (!done.contains(index)) {
      // The first mention fixes a page's place in the list: indexes 2, 0, 2 become 2, 0.
      done.insert(index);
      pages.append(index);
    }
  doc.rotate_pages(pages, degrees);
  cli::save_document(doc, out);
  return 0;
}

const cli::CliRegistration
    reg("rotate", "turn pages clockwise by 90, 180 or 270 degrees",
        "usage: morvena-cli rotate IN.pdf --pages LIST --degrees 90|180|270 -o OUT.pdf "
        "[--password PW]\n"
        "LIST is 1-based, e.g. 1,3-5. The turn is baked into the page content.",
        &run);

} // namespace
