/*
 * Takes marked areas out of a PDF in two passes over one open qpdf document: content is removed
 * first, then the fills are painted. Marks are filed by page twice, in y-up user space for removal
 * and painting and in top-left space for the read-back. The stripped document is written and read
 * again with PDFium before any fill is laid, so a character left under a mark throws while no
 * bytes have been handed out. Conversion of marks to and from variant maps stands apart from that
 * run.
 */
#include "core/redaction/redact.h"

#include "core/document/qpdf_io.h"
#include "core/export/bake.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/export/pdfcanvas/font_book.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/redaction/content_redactor.h"
#include "core/redaction/document_scrub.h"
#include "core/redaction/glyph_scrub.h"
#include "core/text/text_extract.h"

#include <QSet>
#include <cmath>
#include <map>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace redaction {
namespace {

// Lower-left corner and size of a page's MediaBox in user space.
struct PageBox {
  double x0 = 0, y0 = 0, width = 0, height = 0;
};

// A PDF rectangle may name any two opposite corners, so the smaller coordinates become the origin
// and the sides are absolute differences: [612 792 0 0] gives origin 0, 0 and size 612 by 792.
PageBox box_of(QPDFPageObjectHelper& page) {
  const QPDFObjectHandle::Rectangle r = page.getMediaBox().getArrayAsRectangle();
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::fabs(r.urx - r.llx),
          std::fabs(r.ury - r.lly)};
}

// A mark from the top-left space to the page's user space (y up).
QRectF user_space(const QRectF& mark, const PageBox& box) {
  // The flip swaps the edges. On a box at 0, 0 and 792 high, a mark from y 100 to 120 lands
  // between 672 and 692, so top() of the result is the lower edge on the page; lay_fills relies on
  // that.
  const QRectF m = mark.normalized();
  return QRectF(QPointF(box.x0 + m.left(), box.y0 + box.height - m.bottom()),
                QPointF(box.x0 + m.right(), box.y0 + box.height - m.top()));
}

// Every character PDFium still reads under a mark of a page: the redaction is refused then.
void check_text_gone(const QByteArray& bytes, int page_count,
                     const std::map<int, std::vector<QRectF>>& marks_by_page) {
  // An empty map has no first or last page, so this return must come before begin() and rbegin().
  if (marks_by_page.empty())
    return;
  const QList<std::pair<double, double>> offsets(page_count, {0.0, 0.0});
  // The map is ordered by page, so its ends bound the range to read. Unmarked pages in between are
  // dropped by the lookup in the callback.
  const int first = marks_by_page.begin()->first, last = marks_by_page.rbegin()->first;
  text_extract::for_each_page_words(
      bytes, QString(), offsets,
      [&](int page, const QList<text_extract::Word>& words) {
        auto it = marks_by_page.find(page);
        if (it == marks_by_page.end())
          return;
        for (const text_extract::Word& w : words)
          for (qsizetype c = 0; c < w.text.size(); ++c) {
            // The centre of the box decides: a character that merely overlaps a mark's edge does
            // not refuse the file.
            const QPointF centre = w.char_box(c).center();
            for (const QRectF& m : it->second)
              if (m.contains(centre))
                throw MorvenaError(fill(tr("Pagina {}: dopo la redazione resta del testo sotto "
                                           "una zona da oscurare; il file non è stato scritto."),
                                        {QString::number(page + 1)}));
          }
      },
      first, last);
}

// The fill and the overlay text of a page's marks, laid over its content.
void lay_fills(QPDF& pdf, QPDFPageObjectHelper& page, const std::vector<QRectF>& marks,
               const PageBox& box, const Options& options,
               const std::shared_ptr<pdfcanvas::FontBook>& fonts) {
  // The canvas has its origin at 0, 0 whatever the MediaBox says, so box.x0 and box.y0 are
  // subtracted from each position here and handed to lay_form at the end.
  pdfcanvas::Canvas canvas(box.width, box.height, fonts);
  canvas.set_fill_rgb(options.red, options.green, options.blue);
  for (const QRectF& m : marks) {
    canvas.rect(m.left() - box.x0, m.top() - box.y0, m.width(), m.height());
    canvas.fill();
  }
  const QString text = options.overlay_text.trimmed();
  if (!text.isEmpty()) {
    const QString key = DEFAULT_FONT();
    // Width of the text at size 1, scaled linearly below to fit each mark.
    const double unit = text_length(text, key, 1.0);
    // White on a dark fill, black on a light one.
    const double lum = 0.299 * options.red + 0.587 * options.green + 0.114 * options.blue;
    for (const QRectF& m : marks) {
      // A zero width would be a divisor below; the negated test also stops on NaN.
      if (!(unit > 0))
        break;
      // The largest size that keeps to 70% of the mark's height and 90% of its width, up to 48. A
      // mark 100 wide and 20 high with unit 5 gives min(14, 18, 48) = 14.
      const double size = std::min({m.height() * 0.7, m.width() * 0.9 / unit, 48.0});
      // A mark too small for the text keeps its plain fill, and the next marks are still tried.
      if (size < 2.0)
        continue;
      // Pure red has lum 0.299 and gets white text, pure green has 0.587 and gets black.
      canvas.set_fill_rgb(lum < 0.5 ? 1 : 0, lum < 0.5 ? 1 : 0, lum < 0.5 ? 1 : 0);
      canvas.set_font(rl_font(key), size);
      const double width = unit * size;
      // Centres the text, counting 0.7 of the size as its height. In the mark of 100 by 20 at size
      // 14 the width is 70, so it starts 15 from the left and 5.1 above the lower edge.
      canvas.draw_text(m.left() - box.x0 + (m.width() - width) / 2,
                       m.top() - box.y0 + (m.height() - size * 0.7) / 2, text);
    }
  }
  lay_form(pdf, page, canvas.form_xobject(pdf), false, box.x0, box.y0);
}

} // namespace

// Page numbers count from 1 here, while mark_records keeps the index from 0. The number of marks
// comes from the caller because Result does not hold it.
QVariantMap Result::record(int marks) const {
  QVariantList list;
  for (const PageReport& p : pages)
    list.append(QVariantMap{{"page", p.page + 1},
                            {"glyphs", p.glyphs},
                            {"images", p.images},
                            {"paths", p.paths},
                            {"annotations", p.annotations},
                            {"hidden", p.hidden}});
  return {{"marks", marks}, {"pages", list}, {"document", document}};
}

// The order of steps matters: check all marks, redact the pages, clean fonts and document-wide
// parts, read back, paint. Painted any earlier, the overlay text would itself be found under the
// marks and refuse the file.
Result apply(const QByteArray& pdf_bytes, const QList<Mark>& marks, const Options& options) {
  Result result;
  std::unique_ptr<QPDF> pdf = open_qpdf(pdf_bytes, QString());
  // A return inside this lambda ends the lambda alone; result is filled by reference and returned
  // after it.
  qpdf_guard([&] {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    const int count = int(pages.size());
    std::map<int, std::vector<QRectF>> user_marks;   // page → marks, y up
    std::map<int, std::vector<QRectF>> screen_marks; // page → marks, top-left
    for (const Mark& m : marks) {
      if (m.page < 0 || m.page >= count)
        throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(m.page + 1)}));
      const QRectF r = m.rect.normalized();
      const PageBox box = box_of(pages[size_t(m.page)]);
      // The negated comparisons also catch NaN. A mark may reach over the page's edge: on a page
      // 612 wide, one from x -10 to 5 passes, one starting at 612 does not.
      if (!(r.width() > 0) || !(r.height() > 0) || !std::isfinite(r.left()) ||
          !std::isfinite(r.top()) || !std::isfinite(r.right()) || !std::isfinite(r.bottom()) ||
          r.right() <= 0 || r.bottom() <= 0 || r.left() >= box.width || r.top() >= box.height)
        throw ArgumentError(fill(tr("Pagina {}: la zona da oscurare è vuota o fuori dalla pagina."),
                                 {QString::number(m.page + 1)}));
      user_marks[m.page].push_back(user_space(r, box));
      screen_marks[m.page].push_back(r);
    }
    // Read once, before any page is rewritten, so that the pages and remove_hidden_groups work
    // from the same set. With the option off it is empty.
    const std::set<QPDFObjGen> hidden =
        options.hidden_layers ? hidden_groups(*pdf) : std::set<QPDFObjGen>{};
    const RgbColor colour{std::clamp(options.red, 0.0, 1.0), std::clamp(options.green, 0.0, 1.0),
                          std::clamp(options.blue, 0.0, 1.0)};

    for (int i = 0; i < count; ++i) {
      auto it = user_marks.find(i);
      // Without hidden groups only marked pages are rewritten; with them, every page has to be
      // searched for their content.
      if (it == user_marks.end() && hidden.empty())
        continue;
      const std::vector<QRectF> page_marks =
          it != user_marks.end() ? it->second : std::vector<QRectF>{};
      PageCounts counts;
      ContentRedactor redactor(*pdf, page_marks, colour, hidden);
      // The redactor is given the page number from 1, the report keeps the index from 0.
      redactor.redact_page(pages[size_t(i)], i + 1, counts);
      PageReport report;
      report.page = i;
      report.glyphs = counts.glyphs;
      report.images = counts.images;
      report.paths = counts.paths;
      report.hidden = counts.hidden;
      QPDFObjectHandle dict = pages[size_t(i)].getObjectHandle();
      // A page visited for hidden content alone keeps its annotations and its thumbnail.
      if (!page_marks.empty()) {
        report.annotations = remove_annotations_under(*pdf, dict, page_marks);
        // The page's thumbnail still shows what was there.
        dict.removeKey("/Thumb");
      }
      if (!page_marks.empty() || counts.hidden > 0)
        result.pages.append(report);
    }

    QVariantMap document;
    // The outlines of characters taken out stay in an embedded subset until emptied there.
    std::vector<QPDFObjectHandle> redacted;
    for (const auto& [i, list] : user_marks)
      redacted.push_back(pages[size_t(i)].getObjectHandle());
    // This count is recorded only when above zero; the entries below appear whenever their option
    // is on.
    if (const int glyphs = redacted.empty() ? 0 : empty_unshown_glyphs(*pdf, redacted); glyphs > 0)
      document.insert("font_glyphs", glyphs);
    if (options.metadata)
      document.insert("metadata", remove_metadata(*pdf));
    if (options.attachments)
      document.insert("attachments", remove_attachments(*pdf));
    if (options.javascript)
      document.insert("javascript", remove_javascript(*pdf));
    if (options.hidden_layers)
      document.insert("hidden_groups", remove_hidden_groups(*pdf, hidden));
    if (options.bookmarks) {
      std::map<QPDFObjGen, std::vector<QRectF>> by_page;
      // A destination refers to its page as an object, so the marks are keyed by object id instead
      // of index, in user space like the destination's coordinates.
      for (const auto& [i, list] : user_marks)
        by_page[pages[size_t(i)].getObjectHandle().getObjGen()] = list;
      document.insert("bookmarks", remove_bookmarks_into(*pdf, by_page));
    }
    result.document = document;

    // What PDFium reads of the rewritten pages, before anything covers them.
    const QByteArray stripped = write_qpdf(*pdf);
    check_text_gone(stripped, count, screen_marks);

    // With nothing to paint, the bytes already written are the result.
    if (user_marks.empty()) {
      result.bytes = stripped;
      return;
    }
    auto fonts = std::make_shared<pdfcanvas::FontBook>();
    for (const auto& [i, list] : user_marks)
      lay_fills(*pdf, pages[size_t(i)], list, box_of(pages[size_t(i)]), options, fonts);
    // Embedding waits until every marked page has drawn its text, and must come before the write.
    fonts->embed_all();
    result.bytes = write_qpdf(*pdf);
  });
  return result;
}

// Corners are normalized, so x0 <= x1 and y0 <= y1 in each record.
QVariantList mark_records(const QList<Mark>& marks) {
  QVariantList out;
  for (const Mark& m : marks) {
    const QRectF r = m.rect.normalized();
    out.append(QVariantMap{{"page", m.page},
                           {"x0", r.left()},
                           {"y0", r.top()},
                           {"x1", r.right()},
                           {"y1", r.bottom()}});
  }
  return out;
}

QList<Mark> marks_from_records(const QVariantList& records) {
  QList<Mark> out;
  for (const QVariant& v : records) {
    const QVariantMap m = v.toMap();
    // Only the presence of the five keys is tested. A value that does not convert becomes 0, and
    // the page range and the area are left for apply to check.
    if (!m.contains("page") || !m.contains("x0") || !m.contains("y0") || !m.contains("x1") ||
        !m.contains("y1"))
      continue;
    out.append(Mark{m.value("page").toInt(),
                    QRectF(QPointF(m.value("x0").toDouble(), m.value("y0").toDouble()),
                           QPointF(m.value("x1").toDouble(), m.value("y1").toDouble()))
                        .normalized()});
  }
  return out;
}

} // namespace redaction
