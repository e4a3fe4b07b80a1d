// The images of a page's own content, on PDF bytes through PDFium page objects: listing, the
// image under a point or closest to a rectangle, and the edits that return new bytes (move,
// resize, replace, delete, add). Moving and resizing change only the matrix that places the
// image: its stream (bytes, resolution, filters) stays as it was.
//
// Rectangles are [x0, y0, x1, y1] in points from the page's top-left corner, y downwards;
// the flip to PDFium's y-upwards space stays inside this module. Image records are
// QVariantMaps: "index" (position of the image among the page's objects), "rect" (a
// QVariantList of four doubles) and "area".
//
// Every function opens its own PDFium document from the bytes, holds PDFIUM_LOCK for its whole
// PDFium work and releases every handle before returning, also on failure. Call from any one
// thread at a time per byte array; they wait for a render in progress. Failures are
// MorvenaError with a translated message (PdfiumError when the bytes or the page do not load,
// ArgumentError for a page index out of range); a failure never returns partial bytes.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace content {

inline constexpr double CLICK_TOLERANCE = 2.0; // points around an image for hit testing
inline constexpr double MIN_SIZE = 6.0;        // smallest listed, resized or added side
inline constexpr double RECT_TOLERANCE = 6.0;  // largest sum of coordinate differences

// An image rectangle as [x0, y0, x1, y1] from a record's "rect", and back.
QRectF rect_of(const QVariantMap& record);
QVariantList rect_list(const QRectF& rect);
// Sum of the absolute differences of the four coordinates.
double rect_distance(const QRectF& a, const QRectF& b);

// The image records of the page's own objects in drawing order; images narrower or lower
// than MIN_SIZE and images inside Form XObjects are left out.
QVariantList list_images(const QByteArray& data, int page_index);

// list_images with what the file stores for each image: "pixel_width", "pixel_height",
// "bits_per_pixel", "colorspace" (a name such as "DeviceRGB"), "filters" (a list of filter
// names) and "bytes" (length of the stored stream).
QVariantList list_image_details(const QByteArray& data, int page_index);

// list_image_details of pages first … last (0-based, inclusive) of one document opened once,
// handed to `sink` a page at a time in page order with the page's height as PDFium gives it
// (the height the records' y axis counts down from). `sink` runs with PDFIUM_LOCK held and
// must not call PDFium; what it throws ends the walk and propagates.
void for_each_page_image_details(
    const QByteArray& data, int first, int last,
    const std::function<void(int page, double height, const QVariantList& images)>& sink);

// The smallest listed image whose rectangle, widened by CLICK_TOLERANCE, holds (x, y); the
// first in drawing order among equal areas. nullopt when none does.
std::optional<QVariantMap> find_image_at(const QByteArray& data, int page_index, double x,
                                         double y);

// The listed image closest to `rect` (rect_distance, the first on ties), or nullopt when the
// closest is farther than `tolerance`.
std::optional<QVariantMap> find_by_rect(const QByteArray& data, int page_index, const QRectF& rect,
                                        double tolerance = RECT_TOLERANCE);

// Moves image `index` by (dx, dy), y downwards, but no farther than keep_in_page allows: an
// image never leaves the sheet, whoever asks (the editor's drag, the command line). Below
// 0.01 point in both directions (asked or allowed) the input bytes come back unchanged.
// Throws "immagine senza ingombro leggibile" when PDFium cannot read the image's bounds.
QByteArray move_image(const QByteArray& data, int page_index, int index, double dx, double dy);
// Moves image `index` so that its top-left corner lands on `rect`'s, kept in the page as
// move_image does; the size stays.
QByteArray move_image_to(const QByteArray& data, int page_index, int index, const QRectF& rect);
// Makes image `index` occupy `rect` (normalized first); an image rotated or mirrored by its
// matrix keeps that. Sides below MIN_SIZE are refused.
QByteArray resize_image(const QByteArray& data, int page_index, int index, const QRectF& rect);
// Puts the picture of `picture` (file bytes, see picture.h) into image `index`'s frame,
// stretched to it.
QByteArray replace_image(const QByteArray& data, int page_index, int index,
                         const QByteArray& picture);
// A new image object drawn on top of the page content, filling `rect`.
QByteArray add_image(const QByteArray& data, int page_index, const QByteArray& picture,
                     const QRectF& rect);
// Removes image `index` from the page.
QByteArray delete_image(const QByteArray& data, int page_index, int index);

// `rect` moved inside a page of width × height points, its size unchanged.
QRectF clamp_rect(const QRectF& rect, double width, double height);
// Where a move of the image at `from` to `to` (same size) stops on a page of width × height
// points: inside the page (clamp_rect) when the image is inside it; an image that already
// reaches beyond an edge (a background with bleed) may stay out as far as it is, never
// farther, so a small move does not make it jump.
QRectF keep_in_page(const QRectF& from, const QRectF& to, double width, double height);

} // namespace content
