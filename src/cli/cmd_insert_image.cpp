// morvena-cli insert-image: an image as a new page (long side 842 points).
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QFileInfo>

namespace {

// Opens the PDF, works out the position, inserts the image and saves, in that order. The page
// count that limits --at is known only once the document is open.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--at"), QStringLiteral("--password")});
  const QString out = args.required(QStringLiteral("-o"));
  if (args.positional.size() != 2)
    throw cli::UsageError(QStringLiteral("expected an input PDF and an image"));
  const QString image = args.positional.at(1);
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  std::optional<int> at;
  // With 3 pages the upper limit is 4: --at 4 becomes index 3, just after the last page, and --at
  // 1 becomes index 0. Without --at the optional stays empty.
  if (args.has(QStringLiteral("--at")))
    at = cli::page_number(QStringLiteral("--at"), args.value(QStringLiteral("--at")),
                          doc.page_count() + 1) -
         1;
  // Checked after the PDF and --at, so a fault in either of those is reported before a missing
  // image.
  cli::require_input_file(image);
  doc.insert_image_page(image, at); // its failures name the image
  cli::save_document(doc, out);
  return 0;
}

const cli::CliRegistration
    reg("insert-image", "insert an image as a new page",
        "usage: morvena-cli insert-image IN.pdf IMAGE [--at N] -o OUT.pdf [--password PW]\n"
        "The image becomes page N (default: after the last page), sized so that its longer\n"
        "side is 842 points. JPEG data is kept as it is; other images are stored losslessly.",
        &run);

} // namespace
