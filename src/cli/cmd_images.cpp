// morvena-cli images / image / add-image: the images of a page's own content, the edit of the
// one under a point, and a new image put into the page content.
#include "cli/cli.h"
#include "cli/doc_io.h"
#include "core/content/image_objects.h"
#include "core/content/image_order.h"
#include "core/content/page_edit.h"
#include "core/document/decode_budget.h"
#include "core/document/document.h"
#include "core/document/page_summary.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRectF>
#include <algorithm>
#include <optional>

namespace {

// Comma-separated numbers, exactly `count` of them, for `option`.
QList<double> numbers(const QString& option, const QString& text, int count) {
  const QStringList parts = text.split(QLatin1Char(','));
  QList<double> out;
  for (const QString& part : parts) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (!ok || !cli::is_coordinate(v))
      break;
    out.append(v);
  }
  if (parts.size() != count || out.size() != count)
    throw cli::UsageError(
        QStringLiteral("%1 needs %2 comma-separated numbers (finite, at most %3 from 0), not '%4'")
            .arg(option)
            .arg(count)
            .arg(cli::COORDINATE_LIMIT)
            .arg(text));
  return out;
}

// Passes a record on as it is, except that "rect" is published under the name "box" and "area" is
// left out. Both ways of listing go through here, so their output has the same shape.
QJsonObject image_json(const QVariantMap& rec) {
  QJsonObject o = QJsonObject::fromVariantMap(rec);
  o.remove(QStringLiteral("rect"));
  o.remove(QStringLiteral("area"));
  o.insert(QStringLiteral("box"),
           QJsonArray::fromVariantList(rec.value(QStringLiteral("rect")).toList()));
  return o;
}

// Thrown out of a walk over the file's own bytes when a page turns out to differ from the
// working copy's: the listing is then made from the working copy.
struct NotAsNormalized {};

// Whether qpdf's writer keeps an image stream with these filters byte for byte: it decodes and
// compresses again streams under the general-purpose filters (and compresses unfiltered ones),
// so the working copy's "bytes" and "filters" differ from the file's for those.
bool kept_as_stored(const QStringList& filters) {
  // Exactly one filter must be present: an unfiltered image, or a JPEG wrapped in a second filter,
  // does not qualify.
  static const QStringList image_codecs = {QStringLiteral("DCTDecode"), QStringLiteral("JPXDecode"),
                                           QStringLiteral("JBIG2Decode"),
                                           QStringLiteral("CCITTFaxDecode")};
  return filters.size() == 1 && image_codecs.contains(filters.first());
}

// The images of pages first … last read straight from the file's bytes, or nothing when they
// could differ from the working copy's: only where normalization moves no page (a sound,
// unencrypted file, every page's box at the origin, unturned), PDFium finds each page as
// high as the working copy makes it and every image is stored as the working copy keeps it.
// With `one_page` the result is that page's list, else [{"page", "images"}, ...].
std::optional<QJsonArray> images_from_bytes(const QString& path, const QString& password, int first,
                                            int last, bool one_page) {
  PageSummary summary;
  // A pointer, because the bytes are found inside the try block but used again after it.
  const QByteArray* bytes = nullptr;
  try {
    bytes = &cli::mapped_input(path);
    summary = read_page_summary(*bytes, password);
  } catch (...) {
    return std::nullopt; // opening the working copy tells what is wrong, in its own words
  }
  const int count = static_cast<int>(summary.sizes.size());
  // Any of these means the working copy may differ from the file. The size test makes sure there
  // is an offset for every page before the offsets are trusted to speak for all of them.
  if (summary.encrypted || !summary.warnings.isEmpty() || summary.offsets.size() != count ||
      std::any_of(summary.offsets.begin(), summary.offsets.end(),
                  [](const auto& o) { return o.first != 0 || o.second != 0; }))
    return std::nullopt;
  // A negative last stands for "up to the final page".
  if (last < 0)
    last = count - 1;
  // Sends the number through the usual page check, now that the count is known. The call stands
  // outside both try blocks, so its exception reaches the caller instead of becoming an empty
  // result.
  if (one_page)
    first = last =
        cli::page_number(QStringLiteral("--page"), QString::number(first + 1), count) - 1;
  // Filled while the walk runs; if the walk throws halfway, this partial list is dropped and the
  // caller starts again from the working copy.
  QJsonArray out;
  try {
    content::for_each_page_image_details(
        *bytes, first, last, [&](int page, double height, const QVariantList& records) {
          // Compared in float precision, so that digits beyond it do not count as a different
          // height.
          if (static_cast<float>(height) != static_cast<float>(summary.sizes.at(page).second))
            throw NotAsNormalized{};
          QJsonArray images;
          for (const QVariant& v : records) {
            const QVariantMap record = v.toMap();
            // One image that would be stored differently is enough to give up the whole listing,
            // since the output must not mix the two sources.
            if (!kept_as_stored(record.value(QStringLiteral("filters")).toStringList()))
              throw NotAsNormalized{};
            images.append(image_json(record));
          }
          // With one page the callback's list is the whole answer; otherwise each page adds an
          // object with its 1-based number.
          if (one_page)
            out = images;
          else
            out.append(QJsonObject{{QStringLiteral("page"), page + 1},
                                   {QStringLiteral("images"), images}});
        });
  } catch (const std::exception&) {
    return std::nullopt; // whatever PDFium cannot read here, the working copy answers for
  } catch (const NotAsNormalized&) {
    // Needs a handler of its own because NotAsNormalized does not derive from std::exception.
    return std::nullopt;
  }
  return out;
}

int run_images(const QStringList& argv) {
  const cli::Args args = cli::parse(argv, {QStringLiteral("--password"), QStringLiteral("--page")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString path = args.positional.at(0);
  const QString password = args.value(QStringLiteral("--password"));
  const bool one_page = args.has(QStringLiteral("--page"));
  if (QFileInfo(path).isFile()) {
    // PDFium takes a page's content whole: a page past the decode budget is refused.
    bool ok = false;
    const int page = args.value(QStringLiteral("--page")).trimmed().toInt(&ok) - 1;
    check_file_decode_budget(path, password, one_page && ok ? QList<int>{page} : QList<int>{});
    // A read-only question: the working copy is built only when its pages would differ.
    int first = 0;
    if (one_page) {
      bool ok = false;
      first = args.value(QStringLiteral("--page")).trimmed().toInt(&ok) - 1;
      if (!ok || first < 0)
        first = -1; // not a page number: the working copy's path reports it
    }
    if (first >= 0)
      if (const auto listed =
              images_from_bytes(path, password, first, one_page ? first : -1, one_page)) {
        cli::print_json(*listed);
        return 0;
      }
  }
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, path, password);
  const auto page_images = [&](int index) {
    doc.require_page_within_decode_budget(index);
    QJsonArray images;
    for (const QVariant& v : content::list_image_details(doc.snapshot_page(index), 0))
      images.append(image_json(v.toMap()));
    return images;
  };
  if (one_page) {
    const int n = cli::page_number(QStringLiteral("--page"), args.value(QStringLiteral("--page")),
                                   doc.page_count());
    cli::print_json(page_images(n - 1));
    return 0;
  }
  QJsonArray pages; // every page: [{"page": N, "images": [...]}, ...]
  for (int i = 0; i < doc.page_count(); ++i)
    pages.append(
        QJsonObject{{QStringLiteral("page"), i + 1}, {QStringLiteral("images"), page_images(i)}});
  cli::print_json(pages);
  return 0;
}

int run_image(const QStringList& argv) {
  const QStringList ops = {QStringLiteral("--move"),    QStringLiteral("--resize"),
                           QStringLiteral("--replace"), QStringLiteral("--delete"),
                           QStringLiteral("--front"),   QStringLiteral("--back")};
  const cli::Args args =
      cli::parse(argv,
                 {QStringLiteral("--password"), QStringLiteral("--page"), QStringLiteral("--at"),
                  QStringLiteral("--move"), QStringLiteral("--resize"), QStringLiteral("--replace"),
                  QStringLiteral("-o")},
                 {QStringLiteral("--delete"), QStringLiteral("--front"), QStringLiteral("--back")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  QString op;
  for (const QString& o : ops)
    if (args.has(o)) {
      if (!op.isEmpty())
        throw cli::UsageError(QStringLiteral("give one of --move, --resize, --replace, --delete, "
                                             "--front, --back"));
      op = o;
    }
  if (op.isEmpty())
    throw cli::UsageError(
        QStringLiteral("give one of --move, --resize, --replace, --delete, --front, --back"));
  const QString page_text = args.required(QStringLiteral("--page"));
  const QList<double> at =
      numbers(QStringLiteral("--at"), args.required(QStringLiteral("--at")), 2);
  const QString out = args.required(QStringLiteral("-o"));
  QList<double> pair;
  if (op == QStringLiteral("--move") || op == QStringLiteral("--resize"))
    pair = numbers(op, args.value(op), 2);
  QByteArray picture;
  if (op == QStringLiteral("--replace"))
    picture = read_input_file(args.value(op));

  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  doc.require_page_within_decode_budget(n - 1);
  const std::optional<QVariantMap> found =
      content::find_image_at(doc.snapshot_page(n - 1), 0, at[0], at[1]);
  if (!found)
    throw MorvenaError(fill(::tr("nessuna immagine qui ({},{} a pagina {})"),
                            {QString::number(at[0]), QString::number(at[1]), QString::number(n)}));
  const int index = found->value(QStringLiteral("index")).toInt();
  const QRectF old = content::rect_of(*found);
  QRectF now = old;
  const bool changed = content::apply_page_edit(doc, n - 1, [&](const QByteArray& page) {
    if (op == QStringLiteral("--move")) {
      // The move stops at the page's edge; the box reported is the one the image has now.
      const QByteArray moved = content::move_image(page, 0, index, pair[0], pair[1]);
      for (const QVariant& v : content::list_images(moved, 0))
        if (v.toMap().value(QStringLiteral("index")).toInt() == index)
          now = content::rect_of(v.toMap());
      return moved;
    }
    if (op == QStringLiteral("--resize")) {
      now = QRectF(old.topLeft(), QSizeF(pair[0], pair[1]));
      return content::resize_image(page, 0, index, now);
    }
    if (op == QStringLiteral("--replace"))
      return content::replace_image(page, 0, index, picture);
    if (op == QStringLiteral("--delete"))
      return content::delete_image(page, 0, index);
    return content::set_order(
        page, 0, old, op == QStringLiteral("--front") ? content::ORDER_FRONT : content::ORDER_BACK);
  });
  cli::save_document(doc, out);
  QJsonObject report;
  report.insert(QStringLiteral("operation"), op.mid(2));
  report.insert(QStringLiteral("index"), index);
  report.insert(QStringLiteral("old_box"), QJsonArray::fromVariantList(content::rect_list(old)));
  if (op != QStringLiteral("--delete"))
    report.insert(QStringLiteral("box"), QJsonArray::fromVariantList(content::rect_list(now)));
  report.insert(QStringLiteral("changed"), changed);
  cli::print_json(report);
  return 0;
}

int run_add(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv,
                 {QStringLiteral("--password"), QStringLiteral("--page"), QStringLiteral("--image"),
                  QStringLiteral("--box"), QStringLiteral("-o")},
                 {QStringLiteral("--behind-text")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString page_text = args.required(QStringLiteral("--page"));
  const QList<double> b =
      numbers(QStringLiteral("--box"), args.required(QStringLiteral("--box")), 4);
  const QString image_path = args.required(QStringLiteral("--image"));
  const QString out = args.required(QStringLiteral("-o"));
  const QRectF box = QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])).normalized();
  const QByteArray picture = read_input_file(image_path);
  PdfDocument& doc = cli::kept_document();
  cli::open_document(doc, args.positional.at(0), args.value(QStringLiteral("--password")));
  const int n = cli::page_number(QStringLiteral("--page"), page_text, doc.page_count());
  doc.require_page_within_decode_budget(n - 1);
  const bool behind = args.has(QStringLiteral("--behind-text"));
  content::apply_page_edit(doc, n - 1, [&](const QByteArray& page) {
    const QByteArray added = content::add_image(page, 0, picture, box);
    return behind ? content::set_order(added, 0, box, content::ORDER_BACK) : added;
  });
  cli::save_document(doc, out);
  QJsonObject report;
  report.insert(QStringLiteral("box"), QJsonArray::fromVariantList(content::rect_list(box)));
  report.insert(QStringLiteral("behind_text"), behind);
  cli::print_json(report);
  return 0;
}

// Each of the three commands has its own registration object and its own run function.
const cli::CliRegistration reg_images(
    "images", "the images of a page's own content, with their boxes and what the file stores",
    "usage: morvena-cli images IN.pdf [--page N] [--password PW]\n"
    "Without --page: every page, as [{\"page\": N, \"images\": [...]}, ...].\n"
    "Prints [{\"index\",\"box\":[x0,y0,x1,y1],\"pixel_width\",\"pixel_height\",\n"
    "\"bits_per_pixel\",\"colorspace\",\"filters\":[...],\"bytes\"},...] for the images drawn\n"
    "by page N (1-based) itself, in drawing order. Boxes are points from the page's top-left\n"
    "corner; images inside Form XObjects and images under 6 points are not listed.",
    &run_images);

const cli::CliRegistration reg_image(
    "image", "move, resize, replace, delete or restack the image under a point",
    "usage: morvena-cli image IN.pdf --page N --at X,Y (--move DX,DY | --resize W,H |\n"
    "       --replace FILE | --delete | --front | --back) -o OUT.pdf [--password PW]\n"
    "Acts on the smallest image of page N's own content under X,Y (points from the\n"
    "top-left corner). --move and --resize change only the matrix that places the image\n"
    "(--move stops at the page's edge; the top-left corner stays for --resize); --replace\n"
    "puts FILE's picture in the same frame; --front and --back change the drawing order.\n"
    "Prints {\"operation\",\"index\",\"old_box\",\"box\",\"changed\"}, \"box\" where the image\n"
    "is now. No image under the point: exit 1 and nothing written.",
    &run_image);

const cli::CliRegistration
    reg_add("add-image", "put a new image into a page's own content",
            "usage: morvena-cli add-image IN.pdf --page N --image FILE --box X0,Y0,X1,Y1\n"
            "       [--behind-text] -o OUT.pdf [--password PW]\n"
            "Draws FILE's picture (PNG, JPEG, WebP, ...) into the box (points from page N's\n"
            "top-left corner) on top of the page content, or under it with --behind-text.\n"
            "Prints {\"box\",\"behind_text\"}.",
            &run_add);

} // namespace
