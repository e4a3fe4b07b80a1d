/*
 * Lists, finds and edits the image objects of one PDF page, taking document bytes in and giving
 * records or new bytes back. Listing walks the page's objects and records each image's position
 * among them, and the edits take that position back as their index. The finders search those
 * records, while each edit runs as a callback of edit_page, which regenerates the content, saves
 * it and compares object counts on the saved bytes. PDFium work is nested the same way throughout:
 * library initialised, lock taken, document opened, page loaded in an inner scope so that it is
 * released before the document closes. An index belongs to the bytes it was listed from, since
 * removing an object shifts the ones after it.
 */
#include "core/content/image_objects.h"

#include "core/content/picture.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "core/text/pdfium_edit_support.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <functional>

namespace content {
namespace {

// How many page objects of each type (text, path, image, shading, form) a page holds.
using Census = std::array<int, 6>;

// Caller holds the lock.
PageHandle load_page(const PdfiumDocument& doc, int page_index) {
  // Indices are 0-based but messages count from 1, so index 0 is reported as page 1. Testing the
  // range first keeps a wrong index (ArgumentError) apart from a page that PDFium fails to load
  // (PdfiumError).
  if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  PageHandle page(FPDF_LoadPage(doc.get(), page_index));
  if (!page)
    throw PdfiumError(QStringLiteral("PDFium: ") +
                      fill(tr("pagina {} non caricabile"), {QString::number(page_index + 1)}));
  return page;
}

// The slot is PDFium's own type number, with slot 0 for unknown objects. A form counts as one
// object and what it contains is not counted; a type number outside the array is ignored.
Census census(FPDF_PAGE page) {
  Census out{};
  const int n = FPDFPage_CountObjects(page);
  for (int i = 0; i < n; ++i) {
    const int type = FPDFPageObj_GetType(FPDFPage_GetObject(page, i));
    if (type >= 0 && type < int(out.size()))
      ++out[size_t(type)];
  }
  return out;
}

// The bounds of an object as a top-left rectangle, or nullopt when PDFium cannot read them.
std::optional<QRectF> top_left_bounds(FPDF_PAGEOBJECT obj, double page_height) {
  // PDFium measures y from the bottom, so the upper edge comes from `top`: on a page 842 high, top
  // 800 and bottom 700 become y 42 and 142.
  float left = 0, bottom = 0, right = 0, top = 0;
  if (!FPDFPageObj_GetBounds(obj, &left, &bottom, &right, &top))
    return std::nullopt;
  return QRectF(QPointF(left, page_height - top), QPointF(right, page_height - bottom));
}

// `index` counts objects of every type, not just images, as it is passed straight to
// FPDFPage_GetObject later. The area is stored so that find_image_at can rank overlapping images.
QVariantMap record(int index, const QRectF& rect) {
  return {{QStringLiteral("index"), index},
          {QStringLiteral("rect"), rect_list(rect)},
          {QStringLiteral("area"), rect.width() * rect.height()}};
}

// Caller holds the lock.
QVariantList images_of(FPDF_PAGE page, double page_height, bool details) {
  // Indexed by PDFium's FPDF_COLORSPACE_ constants, which run from 0 (unknown) to 11 (pattern):
  // the order of the names must not change.
  static const char* const colour_spaces[] = {"Unknown",    "DeviceGray", "DeviceRGB", "DeviceCMYK",
                                              "CalGray",    "CalRGB",     "Lab",       "ICCBased",
                                              "Separation", "DeviceN",    "Indexed",   "Pattern"};
  QVariantList out;
  const int n = FPDFPage_CountObjects(page);
  for (int i = 0; i < n; ++i) {
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page, i);
    if (!obj || FPDFPageObj_GetType(obj) != FPDF_PAGEOBJ_IMAGE)
      continue;
    const std::optional<QRectF> rect = top_left_bounds(obj, page_height);
    // A skipped image still uses up its position, so the indices in the list can have gaps and
    // must not be taken for list positions.
    if (!rect || rect->width() < MIN_SIZE || rect->height() < MIN_SIZE)
      continue;
    QVariantMap rec = record(i, *rect);
    if (details) {
      // The results of the two calls are not tested: the zeros set here are what the record shows
      // when nothing is filled in, and a colour space of 0 reads as "Unknown".
      unsigned int w = 0, h = 0;
      FPDFImageObj_GetImagePixelSize(obj, &w, &h);
      FPDF_IMAGEOBJ_METADATA meta{};
      FPDFImageObj_GetImageMetadata(obj, page, &meta);
      QStringList filters;
      const int count = FPDFImageObj_GetImageFilterCount(obj);
      for (int f = 0; f < count; ++f) {
        // The first call only asks for the length, which includes the closing NUL, and the second
        // fills a buffer of that size. Reading through constData() then stops at the NUL, keeping
        // it out of the name.
        const unsigned long length = FPDFImageObj_GetImageFilter(obj, f, nullptr, 0);
        QByteArray name(qsizetype(length), '\0');
        if (length > 0 && FPDFImageObj_GetImageFilter(obj, f, name.data(), length) == length)
          filters.append(QString::fromLatin1(name.constData()));
      }
      rec.insert(QStringLiteral("pixel_width"), w);
      rec.insert(QStringLiteral("pixel_height"), h);
      rec.insert(QStringLiteral("bits_per_pixel"), meta.bits_per_pixel);
      const int cs = meta.colorspace;
      rec.insert(QStringLiteral("colorspace"),
                 QString::fromLatin1(cs >= 0 && cs < 12 ? colour_spaces[cs] : "Unknown"));
      rec.insert(QStringLiteral("filters"), filters);
      // With no buffer given, PDFium only reports the length of the stored, still encoded data and
      // copies nothing.
      rec.insert(QStringLiteral("bytes"),
                 qulonglong(FPDFImageObj_GetImageDataRaw(obj, nullptr, 0)));
    }
    out.append(rec);
  }
  return out;
}

// Shared body of list_images and list_image_details. The records hold plain values and no PDFium
// handles, so they stay usable after the document is closed.
QVariantList listed(const QByteArray& data, int page_index, bool details) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  QVariantList out;
  {
    PageHandle page = load_page(doc, page_index);
    out = images_of(page.get(), FPDF_GetPageHeightF(page.get()), details);
  }
  doc.close();
  return out;
}

} // namespace

// With `first` greater than `last` nothing is delivered. A page that does not load throws from
// load_page in the middle of the walk, when the pages before it have already reached `sink`.
void for_each_page_image_details(
    const QByteArray& data, int first, int last,
    const std::function<void(int page, double height, const QVariantList& images)>& sink) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  for (int i = first; i <= last; ++i) {
    float height = 0;
    QVariantList images;
    {
      PageHandle page = load_page(doc, i); // one page loaded at a time
      height = FPDF_GetPageHeightF(page.get());
      images = images_of(page.get(), height, true);
    }
    // Called after the page's scope has ended, so no page stays loaded while the sink works,
    // though the document is still open.
    sink(i, height, images);
  }
  doc.close();
}

namespace {

// Caller holds the lock.
FPDF_PAGEOBJECT image_object(FPDF_PAGE page, int index) {
  // The index was obtained from an earlier opening of the bytes, so it is tested again here: it
  // may now be past the end or name an object of another type, and the edits would otherwise
  // change a text or a path.
  if (index < 0 || index >= FPDFPage_CountObjects(page))
    throw MorvenaError(tr("immagine non piu' presente nella pagina"));
  FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page, index);
  if (!obj || FPDFPageObj_GetType(obj) != FPDF_PAGEOBJ_IMAGE)
    throw MorvenaError(tr("l'oggetto indicato non e' un'immagine"));
  return obj;
}

// A PDFium bitmap over the pixels of `image` (which must outlive it). Caller holds the lock.
BitmapHandle bitmap_of(QImage& image) {
  // On a little-endian machine ARGB32 pixels lie in memory as B, G, R, A, which is PDFium's BGRA.
  // Any format other than the two tested is passed as BGRx, so it must have four bytes per pixel
  // in that order.
  const int format = image.format() == QImage::Format_Grayscale8 ? FPDFBitmap_Gray
                     : image.format() == QImage::Format_ARGB32   ? FPDFBitmap_BGRA
                                                                 : FPDFBitmap_BGRx;
  // PDFium works directly on the QImage's memory here, without a copy. The row length is passed
  // explicitly because QImage pads rows to four bytes: a grey image 5 pixels wide takes 8 bytes
  // per row.
  BitmapHandle bitmap(FPDFBitmap_CreateEx(image.width(), image.height(), format, image.bits(),
                                          int(image.bytesPerLine())));
  if (!bitmap)
    throw MorvenaError(tr("immagine non caricabile"));
  return bitmap;
}

// The PDFium part of every edit: opens the bytes, runs `edit` on the page (with its height),
// regenerates the content, saves, and checks on the saved bytes that the page still holds
// every object it held, give or take the `image_change` images the edit adds or removes.
// PDFium drops what it cannot write back (an inline image, for one), and an edit that
// silently loses part of the page must not pass for a success.
QByteArray edit_page(const QByteArray& data, int page_index, int image_change,
                     const std::function<void(FPDF_DOCUMENT, FPDF_PAGE, double)>& edit) {
  // One lock covers the edit and the check that follows. What `edit` throws leaves through the
  // handles' destructors, before anything has been saved.
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  QByteArray out;
  Census expected{};
  {
    PageHandle page = load_page(doc, page_index);
    expected = census(page.get());
    // Only the image count may differ: deleting from a page with 3 images expects 2, and the other
    // five counts must come back equal. An edit that passes a wrong `image_change` is rejected
    // even if it worked.
    expected[FPDF_PAGEOBJ_IMAGE] += image_change;
    edit(doc.get(), page.get(), FPDF_GetPageHeightF(page.get()));
    // Changes to page objects live in memory until the content stream is generated from them;
    // saving without this step would write the old content.
    if (!FPDFPage_GenerateContent(page.get()))
      throw MorvenaError(tr("rigenerazione contenuto fallita"));
    out = text_edit::save_to_bytes(doc.get());
  }
  doc.close();
  // The saved bytes are opened afresh because the page in memory still lists objects that may not
  // have been written. The comparison is by count per type, not by position or appearance.
  PdfiumDocument check(out);
  bool same = false;
  {
    PageHandle page = load_page(check, page_index);
    same = census(page.get()) == expected;
  }
  check.close();
  if (!same)
    throw MorvenaError(tr("il contenuto della pagina non si puo' riscrivere senza perdite"));
  return out;
}

// Swapped corners are put in order, so a rectangle dragged from bottom right to top left has
// positive sides before they are measured against MIN_SIZE or used as a scale.
QRectF normalized(const QRectF& rect) { return rect.normalized(); }

// Where image `index` lies (top-left space) and the size of its page.
struct Placed {
  QRectF rect;
  double width = 0;
  double height = 0;
};

// Opens and closes a document of its own, so that move_image knows how far it may go before
// edit_page starts on the same bytes.
Placed placed_image(const QByteArray& data, int page_index, int index) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument doc(data);
  Placed out;
  {
    PageHandle page = load_page(doc, page_index);
    out.width = FPDF_GetPageWidthF(page.get());
    out.height = FPDF_GetPageHeightF(page.get());
    const std::optional<QRectF> rect = top_left_bounds(image_object(page.get(), index), out.height);
    if (!rect)
      throw MorvenaError(tr("immagine senza ingombro leggibile"));
    out.rect = *rect;
  }
  doc.close();
  return out;
}

} // namespace

// The four values are two corners, not a corner and a size: [10, 20, 110, 70] is 100 wide and 50
// high. A missing or malformed entry gives a null rectangle.
QRectF rect_of(const QVariantMap& record) {
  const QVariantList r = record.value(QStringLiteral("rect")).toList();
  if (r.size() != 4)
    return {};
  return QRectF(QPointF(r[0].toDouble(), r[1].toDouble()),
                QPointF(r[2].toDouble(), r[3].toDouble()));
}

QVariantList rect_list(const QRectF& rect) {
  return {rect.left(), rect.top(), rect.right(), rect.bottom()};
}

// A pure shift counts twice, as both opposite edges move: 2 points to the right give a distance of
// 4, so RECT_TOLERANCE, at 6, covers a shift of 3 points along one axis.
double rect_distance(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) + std::abs(a.top() - b.top()) +
         std::abs(a.right() - b.right()) + std::abs(a.bottom() - b.bottom());
}

QVariantList list_images(const QByteArray& data, int page_index) {
  return listed(data, page_index, false);
}

QVariantList list_image_details(const QByteArray& data, int page_index) {
  return listed(data, page_index, true);
}

std::optional<QVariantMap> find_image_at(const QByteArray& data, int page_index, double x,
                                         double y) {
  std::optional<QVariantMap> best;
  double best_area = 0;
  for (const QVariant& v : list_images(data, page_index)) {
    const QVariantMap rec = v.toMap();
    const QRectF r = rect_of(rec);
    const double t = CLICK_TOLERANCE;
    if (x < r.left() - t || x > r.right() + t || y < r.top() - t || y > r.bottom() + t)
      continue;
    const double area = rec.value(QStringLiteral("area")).toDouble();
    // The smallest area wins so that a picture lying on a full-page background can still be
    // picked. The strict comparison keeps the earlier record when areas are equal.
    if (!best || area < best_area) {
      best = rec;
      best_area = area;
    }
  }
  return best;
}

std::optional<QVariantMap> find_by_rect(const QByteArray& data, int page_index, const QRectF& rect,
                                        double tolerance) {
  const QRectF wanted = normalized(rect);
  std::optional<QVariantMap> best;
  double best_distance = 0;
  for (const QVariant& v : list_images(data, page_index)) {
    const QVariantMap rec = v.toMap();
    const double d = rect_distance(rect_of(rec), wanted);
    if (!best || d < best_distance) {
      best = rec;
      best_distance = d;
    }
  }
  // A distance equal to the tolerance is still accepted. `best` is empty only when the page lists
  // no image.
  if (!best || best_distance > tolerance)
    return std::nullopt;
  return best;
}

QByteArray move_image(const QByteArray& data, int page_index, int index, double dx, double dy) {
  if (std::abs(dx) < 0.01 && std::abs(dy) < 0.01)
    return data;
  {
    // Replaces the requested shift with the allowed one. On a page 600 wide, an image spanning 500
    // to 580 asked to go 50 to the right stops at 520, so dx becomes 20.
    const Placed at = placed_image(data, page_index, index);
    const QRectF to = keep_in_page(at.rect, at.rect.translated(dx, dy), at.width, at.height);
    dx = to.left() - at.rect.left();
    dy = to.top() - at.rect.top();
  }
  // Tested again because the limit can cancel the whole move, as for an image at the edge pushed
  // outwards; the page is then not rewritten for nothing.
  if (std::abs(dx) < 0.01 && std::abs(dy) < 0.01)
    return data;
  return edit_page(data, page_index, 0, [&](FPDF_DOCUMENT, FPDF_PAGE page, double) {
    // The matrix is a plain translation. dy changes sign because PDFium's y grows upwards: 10
    // points down the sheet is -10 here.
    FPDFPageObj_Transform(image_object(page, index), 1, 0, 0, 1, dx, -dy);
  });
}

// The old position comes from the listing, so an image left out of it, such as one below MIN_SIZE,
// ends in the exception. Only the corner of `rect` is used, not its size.
QByteArray move_image_to(const QByteArray& data, int page_index, int index, const QRectF& rect) {
  for (const QVariant& v : list_images(data, page_index)) {
    const QVariantMap rec = v.toMap();
    if (rec.value(QStringLiteral("index")).toInt() != index)
      continue;
    const QRectF old = rect_of(rec);
    const QRectF target = normalized(rect);
    return move_image(data, page_index, index, target.left() - old.left(),
                      target.top() - old.top());
  }
  throw MorvenaError(tr("immagine non piu' presente nella pagina"));
}

QByteArray resize_image(const QByteArray& data, int page_index, int index, const QRectF& rect) {
  const QRectF target = normalized(rect);
  if (target.width() < MIN_SIZE || target.height() < MIN_SIZE)
    throw MorvenaError(tr("misura troppo piccola"));
  return edit_page(data, page_index, 0, [&](FPDF_DOCUMENT, FPDF_PAGE page, double height) {
    FPDF_PAGEOBJECT obj = image_object(page, index);
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!FPDFPageObj_GetBounds(obj, &left, &bottom, &right, &top))
      throw MorvenaError(tr("immagine senza ingombro leggibile"));
    // Both sides are divisors just below, so a flat image has to stop here.
    if (right - left <= 0 || top - bottom <= 0)
      throw MorvenaError(tr("immagine con ingombro nullo"));
    // Scaling happens about the page origin, so the shift must also undo the displacement it
    // causes. Spanning 100 to 200 with a target of 50 to 250 gives sx 2 and a shift of 50 - 200 =
    // -150: 100 lands on 50 and 200 on 250. The transform is applied on top of the image's matrix,
    // which is how a rotation survives.
    const double sx = target.width() / (right - left);
    const double sy = target.height() / (top - bottom);
    FPDFPageObj_Transform(obj, sx, 0, 0, sy, target.left() - left * sx,
                          (height - target.bottom()) - bottom * sy);
  });
}

QByteArray replace_image(const QByteArray& data, int page_index, int index,
                         const QByteArray& picture) {
  // Decoded before the lock is taken, so an unreadable picture fails without opening the document.
  // The image lives outside the callback and so outlasts the bitmap laid over its pixels.
  QImage image = decode_picture(picture);
  return edit_page(data, page_index, 0, [&](FPDF_DOCUMENT, FPDF_PAGE page, double) {
    FPDF_PAGEOBJECT obj = image_object(page, index);
    FS_MATRIX matrix{};
    if (!FPDFPageObj_GetMatrix(obj, &matrix))
      throw MorvenaError(tr("immagine non sostituibile"));
    BitmapHandle bitmap = bitmap_of(image);
    FPDF_PAGE pages[] = {page};
    if (!FPDFImageObj_SetBitmap(pages, 1, obj, bitmap.get()))
      throw MorvenaError(tr("immagine non sostituibile"));
    // The matrix read before the change is put back, so the frame decides the size and not the new
    // picture: a square picture in a 100 by 50 frame is drawn twice as wide as high.
    FPDFPageObj_SetMatrix(obj, &matrix);
  });
}

QByteArray add_image(const QByteArray& data, int page_index, const QByteArray& picture,
                     const QRectF& rect) {
  const QRectF target = normalized(rect);
  if (target.width() < MIN_SIZE || target.height() < MIN_SIZE)
    throw MorvenaError(tr("misura troppo piccola"));
  QImage image = decode_picture(picture);
  return edit_page(data, page_index, 1, [&](FPDF_DOCUMENT doc, FPDF_PAGE page, double height) {
    // The handle owns the new object until it is inserted, so a throw in between frees it.
    PageObjectHandle obj(FPDFPageObj_NewImageObj(doc));
    if (!obj)
      throw MorvenaError(tr("creazione dell'immagine fallita"));
    BitmapHandle bitmap = bitmap_of(image);
    if (!FPDFImageObj_SetBitmap(nullptr, 0, obj.get(), bitmap.get()))
      throw MorvenaError(tr("immagine non caricabile"));
    // An image is drawn on the unit square, so the matrix holds the width and height as scale and
    // the lower left corner as origin. On a page 800 high, a target with y from 100 to 150 starts
    // at 650.
    const FS_MATRIX matrix{
        float(target.width()),          0, 0, float(target.height()), float(target.left()),
        float(height - target.bottom())};
    FPDFPageObj_SetMatrix(obj.get(), &matrix);
    FPDFPage_InsertObject(page, obj.release()); // the page owns it from here
  });
}

QByteArray delete_image(const QByteArray& data, int page_index, int index) {
  return edit_page(data, page_index, -1, [&](FPDF_DOCUMENT, FPDF_PAGE page, double) {
    FPDF_PAGEOBJECT obj = image_object(page, index);
    if (!FPDFPage_RemoveObject(page, obj))
      throw MorvenaError(tr("rimozione non riuscita"));
    // The handle destroys the object when the callback ends, before edit_page generates the
    // content.
    PageObjectHandle owned(obj); // removed objects belong to the caller
  });
}

QRectF clamp_rect(const QRectF& rect, double width, double height) {
  const QRectF r = normalized(rect);
  const double w = r.width(), h = r.height();
  // The outer max wins when the rectangle is larger than the page: 700 wide on 600 gives an upper
  // limit of -100, and the result is 0, so the excess hangs over the right edge. The vertical axis
  // works the same way, with the excess at the bottom.
  const double x0 = std::max(0.0, std::min(r.left(), width - w));
  const double y0 = std::max(0.0, std::min(r.top(), height - h));
  return QRectF(x0, y0, w, h);
}

QRectF keep_in_page(const QRectF& from, const QRectF& to, double width, double height) {
  // The permitted area is the page stretched to include the starting rectangle. An image spanning
  // -20 to 180 on a page 600 wide may go from -20 to 600: a move to -50 stops at -20, while one to
  // 10 is left as it is.
  const QRectF allowed = QRectF(0, 0, width, height).united(normalized(from));
  const QRectF r = normalized(to);
  const double x0 = std::max(allowed.left(), std::min(r.left(), allowed.right() - r.width()));
  const double y0 = std::max(allowed.top(), std::min(r.top(), allowed.bottom() - r.height()));
  return QRectF(x0, y0, r.width(), r.height());
}

} // namespace content
