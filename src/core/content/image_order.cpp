/*
 * Moves an image to the front or back of a page by rearranging the bytes of its content stream.
 * The content is joined and parsed, then replayed to find the q ... Q groups that contain a Do and
 * the rectangle each one lands on. set_order picks the group closest to the wanted rectangle, cuts
 * its bytes out and puts them at the start or the end, with the matrix that was in force around it
 * written out again. Groups are known by instruction index and cut by byte range, so both must
 * come from the same parse.
 */
#include "core/content/image_order.h"

#include "core/content/content_instructions.h"

#include "core/content/image_objects.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QTransform>
#include <cmath>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

namespace content {
namespace {

// `start` and `end` are positions in PageContent::instructions, both part of the block, and `rect`
// is in the same top-left space as the image records.
struct Block {
  size_t start = 0; // index of the opening q
  size_t end = 0;   // index of its matching Q
  QRectF rect;
  QTransform outer; // the matrix in force at the opening q
};

// The instructions' byte ranges are offsets into `joined`, so the string must not change while
// they are in use.
struct PageContent {
  std::string joined;
  std::vector<Instruction> instructions;
  double height = 0;
};

// Needs at least six numeric operands; blocks_of tests for that before calling.
QTransform matrix_of(std::vector<QPDFObjectHandle> v) {
  double m[6];
  for (int i = 0; i < 6; ++i)
    m[i] = v[size_t(i)].getNumericValue();
  return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// True for an empty list as well, which is why the caller also tests the count.
bool all_numbers(std::vector<QPDFObjectHandle> v) {
  for (QPDFObjectHandle& o : v)
    if (!o.isNumber())
      return false;
  return true;
}

// `saved` and `open` grow and shrink together: saved[k] is the matrix in force when the q at
// open[k] was met.
std::vector<Block> blocks_of(const PageContent& page) {
  const std::vector<Instruction>& ins = page.instructions;
  std::vector<Block> out;
  QTransform current;
  std::vector<QTransform> saved;
  std::vector<size_t> open;
  for (size_t i = 0; i < ins.size(); ++i) {
    const Instruction& in = ins[i];
    if (in.op == "q") {
      saved.push_back(current);
      open.push_back(i);
    } else if (in.op == "Q") {
      // A Q with no q before it puts the matrix back to identity instead of failing.
      current = saved.empty() ? QTransform() : saved.back();
      if (!saved.empty())
        saved.pop_back();
      if (!open.empty())
        open.pop_back();
    } else if (in.op == "cm" && in.operands.size() == 6 && all_numbers(in.operands)) {
      // QTransform multiplies row vectors, so the newer matrix goes on the left and acts first:
      // after a shift of 100, a scale of 2 sends x = 1 to 2 and then to 102.
      current = matrix_of(in.operands) * current;
    } else if (in.op == "Do" && !in.operands.empty() && !open.empty()) {
      // An image fills the unit square of the matrix in force, so it lands on the box of the
      // square's four transformed corners: the bounds PDFium gives the image object, which
      // the hit test and the listing use, also when the matrix turns or shears it.
      const QRectF landed = current.mapRect(QRectF(0, 0, 1, 1));
      if (landed.width() < MIN_SIZE || landed.height() < MIN_SIZE)
        continue;
      // The innermost open group is taken, so two Do in one group give two blocks with the same
      // limits, and moving either moves both.
      const size_t start = open.back();
      // Counts nested groups from the opening q: q, q, Q, Q gives 1, 2, 1, 0, and the Q that
      // reaches 0 is the match. A group left open to the end yields no block.
      int depth = 0;
      std::optional<size_t> end;
      for (size_t j = start; j < ins.size(); ++j) {
        if (ins[j].op == "q")
          ++depth;
        else if (ins[j].op == "Q" && --depth == 0) {
          end = j;
          break;
        }
      }
      if (!end)
        continue;
      Block b;
      b.start = start;
      b.end = *end;
      // `landed` has y upwards, so its bottom() is the higher edge on the sheet: with a page
      // height of 800, y from 100 to 150 becomes 650 to 700.
      b.rect = QRectF(QPointF(landed.left(), page.height - landed.bottom()),
                      QPointF(landed.right(), page.height - landed.top()));
      b.outer = saved.size() >= open.size() ? saved[open.size() - 1] : QTransform();
      out.push_back(b);
    }
  }
  return out;
}

QPDFPageObjectHelper page_of(QPDF& pdf, int page_index) {
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (page_index < 0 || size_t(page_index) >= pages.size())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  return pages[size_t(page_index)];
}

// Caller runs inside qpdf_guard.
PageContent read_content(QPDF& pdf, QPDFPageObjectHelper& page) {
  PageContent out;
  const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
  out.height = box.ury - box.lly;
  out.joined = page_content_bytes(page);
  out.instructions = parse_instructions(pdf, out.joined);
  return out;
}

// Fixed notation, because PDF numbers allow no exponent. Trailing zeros go only while a point
// remains, so 12.500000 becomes 12.5 and 3.000000 becomes 3, while the zeros of 100 stay.
std::string number(double v) {
  QString s = QString::number(v, 'f', 6);
  while (s.contains(QLatin1Char('.')) &&
         (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
    s.chop(1);
  return s.toStdString();
}

std::string range(const PageContent& c, size_t first, size_t last) {
  const size_t b = c.instructions[first].begin, e = c.instructions[last].end;
  return c.joined.substr(b, e - b);
}

} // namespace

// The "start" and "end" returned are instruction numbers, not byte offsets.
QVariantList image_blocks(const QByteArray& data, int page_index) {
  QVariantList out;
  qpdf_guard([&] {
    std::unique_ptr<QPDF> pdf = open_qpdf(data, {});
    QPDFPageObjectHelper page = page_of(*pdf, page_index);
    const PageContent content = read_content(*pdf, page);
    for (const Block& b : blocks_of(content))
      out.append(QVariantMap{{QStringLiteral("start"), qulonglong(b.start)},
                             {QStringLiteral("end"), qulonglong(b.end)},
                             {QStringLiteral("rect"), rect_list(b.rect)}});
  });
  return out;
}

QByteArray set_order(const QByteArray& data, int page_index, const QRectF& rect,
                     const QString& where) {
  if (where != ORDER_FRONT && where != ORDER_BACK)
    throw MorvenaError(tr("ordine sconosciuto: ") + QLatin1Char('"') + where + QLatin1Char('"'));
  const QRectF wanted = rect.normalized();
  QByteArray out;
  qpdf_guard([&] {
    std::unique_ptr<QPDF> pdf = open_qpdf(data, {});
    QPDFPageObjectHelper page = page_of(*pdf, page_index);
    const PageContent content = read_content(*pdf, page);
    const std::vector<Block> blocks = blocks_of(content);
    if (blocks.empty())
      throw MorvenaError(tr("nessuna immagine disegnata in questa pagina"));
    const Block* best = nullptr;
    double best_distance = 0;
    for (const Block& b : blocks) {
      const double d = rect_distance(b.rect, wanted);
      if (!best || d < best_distance) {
        best = &b;
        best_distance = d;
      }
    }
    // The closest block may still be a different image, so beyond the tolerance nothing is moved.
    if (best_distance > RECT_TOLERANCE)
      throw MorvenaError(tr("immagine non ritrovata nel contenuto della pagina"));
    const std::vector<Instruction>& ins = content.instructions;
    // Nothing is drawn after the block (only groups close) or before it (only groups open
    // and matrices change): the stacking is already the one asked for.
    bool unchanged = true;
    if (where == ORDER_FRONT) {
      for (size_t i = best->end + 1; i < ins.size() && unchanged; ++i)
        unchanged = ins[i].op == "Q";
    } else {
      for (size_t i = 0; i < best->start && unchanged; ++i)
        unchanged = ins[i].op == "q" || ins[i].op == "cm";
    }
    if (unchanged) {
      out = data;
      return;
    }
    std::string block = range(content, best->start, best->end);
    // Outside its enclosing groups the block loses their cm operators, so their combined matrix is
    // written in front of it, inside a q ... Q of its own to keep it from affecting what follows.
    if (!best->outer.isIdentity()) {
      const QTransform& m = best->outer;
      block = "q " + number(m.m11()) + " " + number(m.m12()) + " " + number(m.m21()) + " " +
              number(m.m22()) + " " + number(m.dx()) + " " + number(m.dy()) + " cm\n" + block +
              "\nQ";
    }
    const size_t cut_begin = ins[best->start].begin, cut_end = ins[best->end].end;
    const std::string rest = content.joined.substr(0, cut_begin) + content.joined.substr(cut_end);
    // What comes first is drawn first and so lies underneath. The newlines keep the last token of
    // one part from running into the first of the next.
    const std::string result =
        where == ORDER_FRONT ? rest + "\n" + block + "\n" : block + "\n" + rest;
    // The new stream replaces the whole /Contents entry of this page only; the old stream objects
    // are not modified.
    page.getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), result));
    out = write_qpdf(*pdf);
  });
  return out;
}

} // namespace content
