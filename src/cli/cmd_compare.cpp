// morvena-cli compare: the visual page-by-page comparison of two PDFs, as the window does it.
#include "cli/cli.h"
#include "core/document/decode_budget.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/tools/compare.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace {

// The scale, cell size and status words quoted here are fixed text, so they must be kept in step
// with the comparison code by hand.
const char* USAGE =
    "usage: morvena-cli compare A.pdf B.pdf [--password-a PW] [--password-b PW]\n"
    "                           [--diff-images PREFIX]\n\n"
    "Renders both documents at 1.5 pixels per point and compares them page by page in\n"
    "16-pixel cells. Prints {\"differ\": bool, \"changed_pages\": [N, ...], \"pages\": [{\"page\": "
    "N,\n"
    "\"status\": \"uguale\"|\"modificata\"|\"solo_A\"|\"solo_B\", \"diff_frac\": share of changed\n"
    "cells, \"boxes_pt\": [[x0, y0, x1, y1], ...]}, ...], \"warnings\": [...]} with 1-based page\n"
    "numbers and boxes in points from the top-left corner of A's page. With --diff-images,\n"
    "every page of status \"modificata\" is written as PREFIX_NNN.png: A's page with the boxes\n"
    "drawn over it. Exit 0 whether or not the documents differ, 1 when one cannot be read.";

// Rounds to hundredths of a point, which keeps the output short: 12.3456 becomes 1234.56, then
// 1235, then 12.35.
QJsonArray json_boxes(const QVariantList& boxes) {
  QJsonArray out;
  for (const QVariant& v : boxes) {
    QJsonArray box;
    for (const QVariant& n : v.toList())
      box.append(std::round(n.toDouble() * 100) / 100);
    out.append(box);
  }
  return out;
}

// Writes one PNG whole or not at all.
void save_png(const QImage& image, const QString& path) {
  // QSaveFile writes to a temporary file and puts it in place at commit(). If opening or encoding
  // fails, the chain stops before commit() and the destructor discards the temporary file, leaving
  // whatever was at the path.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
    throw MorvenaError(fill(::tr("impossibile scrivere {}: {}"), {path, file.errorString()}));
}

// Checks the arguments and both files' decode budget, compares the documents while a callback
// writes the images, then turns the result into JSON. Finding differences is a normal result and
// returns 0; failures leave as exceptions.
int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("--password-a"), QStringLiteral("--password-b"),
                        QStringLiteral("--diff-images")});
  if (args.positional.size() != 2)
    throw cli::UsageError(QStringLiteral("expected two input PDFs"));
  const QString path_a = args.positional.at(0), path_b = args.positional.at(1);
  const bool images = args.has(QStringLiteral("--diff-images"));
  const QString prefix = args.value(QStringLiteral("--diff-images"));
  // An empty prefix is possible when the shell passes an empty argument, and would give names such
  // as "_001.png".
  if (images && prefix.isEmpty())
    throw cli::UsageError(QStringLiteral("--diff-images needs a PREFIX"));

  // Every page of both is drawn whole by PDFium: a page past the decode budget is refused.
  check_file_decode_budget(path_a, args.value(QStringLiteral("--password-a")));
  check_file_decode_budget(path_b, args.value(QStringLiteral("--password-b")));
  const compare::Input a{cli::read_input(path_a),
                         args.value(QStringLiteral("--password-a")).toUtf8(), path_a};
  const compare::Input b{cli::read_input(path_b),
                         args.value(QStringLiteral("--password-b")).toUtf8(), path_b};
  QStringList written;
  compare::Options options;
  if (images) {
    // Called with a page's image and result while compare_pdfs() runs, so images are written as
    // the comparison goes. It captures locals by reference and must not be called after this
    // function returns. Pages found in only one document have another status and get no image.
    options.page_done = [&](int index, const QImage& image, const QVariantMap& page) {
      if (page.value(QStringLiteral("status")).toString() != QLatin1String(compare::CHANGED))
        return;
      QList<QRectF> boxes;
      // The boxes are in points but the image is in pixels, so both corners are scaled: at 1.5
      // pixels per point, a box from (10, 20) to (30, 40) is drawn from (15, 30) to (45, 60).
      for (const QRectF& r : compare::page_boxes(page))
        boxes.append(QRectF(r.topLeft() * compare::SCALE, r.bottomRight() * compare::SCALE));
      // The number is 1-based and padded to at least three digits: index 6 gives PREFIX_007.png,
      // index 1233 gives PREFIX_1234.png.
      const QString path =
          QStringLiteral("%1_%2.png").arg(prefix).arg(index + 1, 3, 10, QLatin1Char('0'));
      save_png(compare::draw_boxes(image, boxes), path);
      // Recorded only after save_png() has succeeded, so the clean-up below removes just the files
      // this run completed.
      written.append(path);
    };
  }
  QVariantMap result;
  try {
    result = compare::compare_pdfs(a, b, options);
  } catch (const compare::CompareInputError& e) {
    // The images go first, since both branches below throw.
    for (const QString& path : written)
      QFile::remove(path);
    const QString path = e.which() == 0 ? path_a : path_b;
    const QString option = e.which() == 0 ? QStringLiteral("--password-a") : "--password-b";
    // The same failure has two messages: with the password option given, the password was wrong;
    // without it, the user is told which option to add, --password-a or --password-b according to
    // the file.
    if (e.needs_password())
      throw MorvenaError(args.has(option) ? fill(::tr("{}: password errata"), {path})
                                          : fill(::tr("{}: il file richiede una password ({} PW)"),
                                                 {path, option}));
    throw MorvenaError(fill(::tr("{}: non si legge come PDF"), {path}));
  } catch (...) {
    // No partial set of images: those written so far go with the failure.
    for (const QString& path : written)
      QFile::remove(path);
    throw;
  }

  const QVariantList pages = result.value(QStringLiteral("pages")).toList();
  QJsonArray json_pages, changed;
  for (const QVariant& v : pages) {
    const QVariantMap page = v.toMap();
    // Page indices are 0-based in the result and 1-based in the output, here and in changed_pages:
    // index 0 is printed as page 1.
    json_pages.append(
        QJsonObject{{"page", page.value(QStringLiteral("page")).toInt() + 1},
                    {"status", page.value(QStringLiteral("status")).toString()},
                    {"diff_frac", page.value(QStringLiteral("diff_frac")).toDouble()},
                    {"boxes_pt", json_boxes(page.value(QStringLiteral("boxes_pt")).toList())}});
  }
  for (int index : compare::changed_pages(pages))
    changed.append(index + 1);
  // "differ" is derived from the list of changed pages, so the two cannot disagree.
  QJsonObject out{{"differ", !changed.isEmpty()},
                  {"changed_pages", changed},
                  {"pages", json_pages},
                  {"warnings", QJsonArray::fromStringList(
                                   result.value(QStringLiteral("warnings")).toStringList())}};
  // The key is present whenever --diff-images was given, with an empty list when no page needed an
  // image.
  if (images)
    out.insert("images", QJsonArray::fromStringList(written));
  cli::print_json(out);
  return 0;
}

const cli::CliRegistration reg("compare", "compare two PDFs visually, page by page", USAGE, &run);

} // namespace
