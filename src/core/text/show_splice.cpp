/*
 * Follows a page's content operators closely enough to know where each Tj or TJ starts, then cuts
 * the one that matches out of the decoded stream bytes and puts new operators in its place. The
 * scan carries a graphics state and two text matrices from operator to operator, and notes them at
 * the match, because the new text is only written once the whole page has been read. Every case
 * that leaves the target or the result uncertain ends in nullopt, before any stream is replaced.
 */
#include "core/text/show_splice.h"

#include "core/document/qpdf_io.h"
#include "core/text/embedded_font.h"
#include "core/text/vertical_text.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <array>
#include <cmath>

namespace text_edit {
namespace {

using Matrix = std::array<double, 6>;

// Order matters, as points are row vectors: a shift by 5 and then a doubling moves the origin to
// 10, the other way round to 5.
Matrix multiply(const Matrix& m, const Matrix& n) { // m then n
  return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
          m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
          m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

constexpr Matrix IDENTITY{1, 0, 0, 1, 0, 0};

// The offset counts from the start of the one stream that was parsed, in its decoded bytes, so it
// can index that stream's entry in `data`.
struct Item {
  QPDFObjectHandle object;
  size_t offset = 0;
  size_t length = 0;
};

struct Collector : QPDFObjectHandle::ParserCallbacks {
  std::vector<Item> items;
  void handleObject(QPDFObjectHandle h, size_t offset, size_t length) override {
    items.push_back(Item{h, offset, length});
  }
  void handleEOF() override {}
};

// What q saves and Q restores. The text and line matrices are not part of it in PDF, so the scan
// keeps them apart. `scale` is the Tz value divided by 100, and `font` is the resource name with
// its slash.
struct GraphicsState {
  Matrix ctm = IDENTITY;
  double char_spacing = 0, word_spacing = 0, scale = 1, leading = 0, rise = 0, size = 0;
  std::string font;
};

// A snapshot taken at the matching operator, since the scan's own state has moved on by the time
// the replacement is built.
struct Found {
  size_t stream = 0;
  size_t begin = 0, end = 0; // bytes of the operands and the operator
  GraphicsState state;
  Matrix text = IDENTITY;
  Matrix line = IDENTITY; // the line matrix the operator ran under
  bool end_matters = false;
  QPDFObjectHandle shown; // the string or the array of the operator
};

// An operand that is not a number counts as 0 instead of raising an error.
double num(QPDFObjectHandle h) { return h.isNumber() ? h.getNumericValue() : 0.0; }

// Fixed notation, because PDF numbers have no exponent form. 12.500 becomes "12.5", 3.000 becomes
// "3", and -0.0001 is first rounded to "-0.000", then cut to "-0" and given as "0". The test for a
// point keeps the zeros of a whole number such as 100.
QByteArray number_text(double v) {
  QByteArray s = QByteArray::number(v, 'f', 3);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
    s.chop(1);
  return s == "-0" ? QByteArray("0") : s;
}

} // namespace

std::optional<QByteArray> splice_show_text(const QByteArray& pdf, int page_index, QPointF origin,
                                           const QString& base_font, const SpliceCodes& codes) {
  // The three lists are read with one index, so their lengths must agree, for vertical fonts too.
  if (codes.codes.empty() || codes.codes.size() != codes.x.size() ||
      codes.codes.size() != codes.advances.size())
    return std::nullopt;
  try {
    const std::unique_ptr<QPDF> qpdf = open_qpdf(pdf, {});
    const std::vector<QPDFObjectHandle> pages = qpdf->getAllPages();
    if (page_index < 0 || size_t(page_index) >= pages.size())
      return std::nullopt;
    QPDFPageObjectHelper page(pages[size_t(page_index)]);
    // Looks up the page tree as well, since a page may inherit its resources. They are only read
    // here, so no private copy is asked for.
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : resources;
    if (!fonts.isDictionary())
      return std::nullopt;
    const QString want = base_font_name(base_font);
    std::vector<QPDFObjectHandle> streams = page.getPageContents();
    std::vector<QByteArray> data;
    std::vector<Found> found;
    std::vector<GraphicsState> stack;
    // Declared outside the stream loop because the content streams of a page continue one another:
    // a q, cm or Tf in one still holds in the next.
    GraphicsState gs;
    Matrix text = IDENTITY, line = IDENTITY;
    // False after a show operator, as the scan does not work out how far the text moved. Until a
    // positioning operator sets the place again, no operator can match.
    bool text_known = true;
    long pending = -1; // the match whose end may still matter
    for (size_t si = 0; si < streams.size(); ++si) {
      // Decoded bytes, one entry per stream in the order of `streams`; the splice edits this copy
      // and hands it back whole.
      const std::shared_ptr<Buffer> buffer = streams[si].getStreamData(qpdf_dl_generalized);
      data.emplace_back(reinterpret_cast<const char*>(buffer->getBuffer()),
                        qsizetype(buffer->getSize()));
      Collector collector;
      QPDFObjectHandle::parseContentStream(streams[si], &collector);
      std::vector<Item> operands;
      for (Item& item : collector.items) {
        if (!item.object.isOperator()) {
          operands.push_back(item);
          continue;
        }
        const std::string op = item.object.getOperatorValue();
        auto arg = [&](size_t k) { return k < operands.size() ? num(operands[k].object) : 0.0; };
        if (op == "q") {
          stack.push_back(gs);
        } else if (op == "Q") {
          // A Q without its q is passed over and leaves the state as it is.
          if (!stack.empty()) {
            gs = stack.back();
            stack.pop_back();
          }
        } else if (op == "cm" && operands.size() == 6) {
          // The new matrix applies before the one in force, hence its place on the left.
          gs.ctm = multiply({arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)}, gs.ctm);
        } else if (op == "BT") {
          text = line = IDENTITY;
          text_known = true;
        } else if (op == "ET") {
          // The next BT starts from the identity matrix, so nothing after ET can depend on where
          // the match ended.
          pending = -1;
        } else if (op == "Tf" && operands.size() == 2) {
          gs.font = operands[0].object.isName() ? operands[0].object.getName() : std::string();
          gs.size = arg(1);
        } else if (op == "Tc" && operands.size() == 1) {
          gs.char_spacing = arg(0);
        } else if (op == "Tw" && operands.size() == 1) {
          gs.word_spacing = arg(0);
        } else if (op == "Tz" && operands.size() == 1) {
          gs.scale = arg(0) / 100.0;
        } else if (op == "TL" && operands.size() == 1) {
          gs.leading = arg(0);
        } else if (op == "Ts" && operands.size() == 1) {
          gs.rise = arg(0);
        } else if ((op == "Td" || op == "TD") && operands.size() == 2) {
          // "0 -14 TD" sets the leading to 14, and a later T* then moves down by 14.
          if (op == "TD")
            gs.leading = -arg(1);
          // Counts from the line matrix, not from the end of the last shown text, which is why the
          // position is known again without any glyph widths.
          line = text = multiply({1, 0, 0, 1, arg(0), arg(1)}, line);
          text_known = true;
          pending = -1;
        } else if (op == "Tm" && operands.size() == 6) {
          line = text = {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)};
          text_known = true;
          pending = -1;
        } else if (op == "T*") {
          line = text = multiply({1, 0, 0, 1, 0, -gs.leading}, line);
          text_known = true;
          pending = -1;
        } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
          if (pending >= 0)
            found[size_t(pending)].end_matters = true; // this one starts where the match ended
          pending = -1;
          if ((op == "Tj" || op == "TJ") && text_known && !operands.empty()) {
            // Where its first character goes: leading numbers of a TJ move it.
            double lead = 0;
            QPDFObjectHandle shown = operands.back().object;
            // Numbers in a TJ are thousandths of an em and are subtracted: [-500 <...>] at size 10
            // and scale 1 starts 5 units to the right.
            if (shown.isArray())
              for (int k = 0; k < shown.getArrayNItems() && shown.getArrayItem(k).isNumber(); ++k)
                lead -= shown.getArrayItem(k).getNumericValue() / 1000.0 * gs.size * gs.scale;
            const Matrix m = multiply(text, gs.ctm);
            double tx = lead, ty = gs.rise;
            if (codes.vertical) {
              // Down the column; the glyph's own origin lies half its width left of the pen
              // and the vertical origin below it.
              std::string first;
              if (shown.isString())
                first = shown.getStringValue();
              for (int k = 0; shown.isArray() && k < shown.getArrayNItems() && first.empty(); ++k)
                if (shown.getArrayItem(k).isString())
                  first = shown.getArrayItem(k).getStringValue();
              // Needs the first code of the operand, read as two bytes; without a full code or
              // without widths the glyph is taken to be one em wide. At size 12 a width of 1000
              // puts the glyph's origin 6 units left of the pen.
              const double w0 =
                  first.size() >= 2 && codes.width_of
                      ? codes.width_of((unsigned(uchar(first[0])) << 8) | uchar(first[1])) / 1000.0
                      : 1.0;
              tx = -w0 / 2 * gs.size;
              // `lead` was worked out with the horizontal scale, which does not act on movement
              // down a column, so it is divided out again.
              ty = (gs.scale != 0 ? lead / gs.scale : lead) - VERTICAL_ORIGIN_EM * gs.size;
            }
            const double px = tx * m[0] + ty * m[2] + m[4];
            const double py = tx * m[1] + ty * m[3] + m[5];
            // The operator only names a resource; the font's real name is in its dictionary, with
            // a leading slash that mid(1) drops.
            QPDFObjectHandle dict = fonts.getKey(gs.font);
            const QString name =
                dict.isDictionary() && dict.getKey("/BaseFont").isName()
                    ? QString::fromStdString(dict.getKey("/BaseFont").getName()).mid(1)
                    : QString();
            if (std::abs(px - origin.x()) <= 0.3 && std::abs(py - origin.y()) <= 0.3 &&
                base_font_name(name) == want) {
              Found f;
              f.stream = si;
              // Cutting from the first operand to the end of the operator removes the whole
              // instruction and leaves its neighbours' bytes alone.
              f.begin = operands.front().offset;
              f.end = item.offset + item.length;
              f.state = gs;
              f.text = text;
              f.line = line;
              f.shown = shown;
              found.push_back(f);
              pending = long(found.size()) - 1;
            }
          }
          // These two operators go to the next line before they show their text, and a later Td or
          // T* counts from that line.
          if (op == "'" || op == "\"")
            line = multiply({1, 0, 0, 1, 0, -gs.leading}, line);
          text_known = false;
        } else if (op == "BI" || op == "Do" || op == "sh") {
          // Nothing of the text state.
        }
        operands.clear();
      }
      pending = -1; // a stream boundary is a place nothing should depend on
      // With two matches, for instance the same text drawn twice at one spot, there is no telling
      // which one is meant.
      if (found.size() > 1)
        return std::nullopt;
    }
    // Keeping the old end means measuring the old text, which takes `width_of`, and the measuring
    // below runs along a horizontal baseline only.
    if (found.size() != 1 || (found.front().end_matters && (!codes.width_of || codes.vertical)))
      return std::nullopt;
    // Further lines start anew: what follows must not depend on where the operator ended.
    if (!codes.further.empty() && (found.front().end_matters || codes.vertical))
      return std::nullopt;
    for (const SpliceLine& l : codes.further)
      if (l.codes.size() != l.x.size() || l.codes.size() != l.advances.size())
        return std::nullopt;
    const Found& f = found.front();
    const Matrix m = multiply(f.text, f.state.ctm);
    // Page points per unit of text space along the baseline; it turns the `x` values, given in
    // points, into text space.
    const double s = std::hypot(m[0], m[1]);
    const double unit = f.state.size * f.state.scale; // text space per em
    // Both values are divisors below. Written as negated comparisons so that a NaN is refused as
    // well.
    if (!(s > 1e-9) || !(std::abs(unit) > 1e-9))
      return std::nullopt;
    // The new operator, starting where the old one started.
    QByteArray out = "[";
    double at = 0; // text space x where the next code would go unadjusted
    bool open = false;
    for (size_t i = 0; i < codes.codes.size(); ++i) {
      if (codes.vertical) {
        // One string: the reader moves down by each glyph's vertical advance.
        if (!open)
          out += "<";
        open = true;
        // Zeros fill the code to its full width, as the reader splits the string by byte count: 65
        // is written "0041" with two bytes and "41" with one.
        out += QByteArray::number(codes.codes[i], 16).rightJustified(codes.two_byte ? 4 : 2, '0');
        continue;
      }
      const double want_x = codes.x[i] / s;
      // The sign is turned because TJ subtracts its numbers. With unit 10, a code wanted at 6 when
      // the pen is at 5 gets -100, which moves it 1 to the right.
      const double adjust = -(want_x - at) * 1000.0 / unit;
      // Smaller differences are left out, so that codes that follow each other naturally share one
      // string.
      if (std::abs(adjust) >= 0.01) {
        if (open)
          out += "> ";
        open = false;
        out += number_text(adjust) + " ";
      }
      if (!open)
        out += "<";
      open = true;
      out += QByteArray::number(codes.codes[i], 16).rightJustified(codes.two_byte ? 4 : 2, '0');
      // PDF adds word spacing to the single-byte code 32 only, never to a two-byte code.
      const bool word_space = !codes.two_byte && codes.codes[i] == 32;
      // Must follow the reader's own rule for moving the pen, or the next adjustment would be off.
      // An advance of 0.5 em at size 10 with character spacing 0.2 and scale 1 gives 5.2.
      at = want_x + (codes.advances[i] * f.state.size + f.state.char_spacing +
                     (word_space ? f.state.word_spacing : 0.0)) *
                        f.state.scale;
    }
    if (open)
      out += ">";
    if (f.end_matters) {
      // The old operator's advance, so that the new one ends where it did.
      double end = 0;
      auto advance_string = [&](const std::string& bytes) {
        const size_t step = codes.two_byte ? 2 : 1;
        // A byte left over at the end of a two-byte string is not counted.
        for (size_t k = 0; k + step <= bytes.size(); k += step) {
          const unsigned code =
              codes.two_byte ? (unsigned(uchar(bytes[k])) << 8) | unsigned(uchar(bytes[k + 1]))
                             : unsigned(uchar(bytes[k]));
          const bool word_space = !codes.two_byte && code == 32;
          end += (codes.width_of(code) / 1000.0 * f.state.size + f.state.char_spacing +
                  (word_space ? f.state.word_spacing : 0.0)) *
                 f.state.scale;
        }
      };
      QPDFObjectHandle shown = f.shown;
      if (shown.isString()) {
        advance_string(shown.getStringValue());
      } else if (shown.isArray()) {
        for (int k = 0; k < shown.getArrayNItems(); ++k) {
          QPDFObjectHandle item = shown.getArrayItem(k);
          if (item.isNumber())
            end -= item.getNumericValue() / 1000.0 * f.state.size * f.state.scale;
          else if (item.isString())
            advance_string(item.getStringValue());
        }
      } else {
        return std::nullopt;
      }
      // Makes up the difference between the old end and the new one. If the old text ended at 50
      // and the new one ends at 42, with unit 10, the closing number is -800 and the pen moves on
      // by 8.
      const double adjust = -(end - at) * 1000.0 / unit;
      if (std::abs(adjust) >= 0.01)
        out += " " + number_text(adjust);
    }
    out += "] TJ";
    if (!codes.further.empty()) {
      // `down` is given in page points, but the shift happens inside the text matrix: where that
      // matrix and the page's together double heights, 28 points become 14 units.
      const double sv = std::hypot(m[2], m[3]); // page points per text space unit, upwards
      if (!(sv > 1e-9))
        return std::nullopt;
      auto matrix_text = [](const Matrix& t) {
        QByteArray o;
        for (double v : t)
          o += number_text(v) + " ";
        return o + "Tm";
      };
      for (const SpliceLine& l : codes.further) {
        // The line's own start, `down` points below the first one's, then its codes.
        out += " " + matrix_text(multiply({1, 0, 0, 1, 0, -l.down / sv}, f.text)) + " [";
        // Starts at 0 again because the Tm just written puts the pen at this line's own start. The
        // codes are then placed by the same arithmetic as the first line's.
        double line_at = 0;
        bool line_open = false;
        for (size_t i = 0; i < l.codes.size(); ++i) {
          const double want_x = l.x[i] / s;
          const double adjust = -(want_x - line_at) * 1000.0 / unit;
          if (std::abs(adjust) >= 0.01) {
            if (line_open)
              out += "> ";
            line_open = false;
            out += number_text(adjust) + " ";
          }
          if (!line_open)
            out += "<";
          line_open = true;
          out += QByteArray::number(l.codes[i], 16).rightJustified(codes.two_byte ? 4 : 2, '0');
          const bool word_space = !codes.two_byte && l.codes[i] == 32;
          line_at = want_x + (l.advances[i] * f.state.size + f.state.char_spacing +
                              (word_space ? f.state.word_spacing : 0.0)) *
                                 f.state.scale;
        }
        if (line_open)
          out += ">";
        out += "] TJ";
      }
      // The line matrix the operators after this one count from.
      out += " " + matrix_text(f.line);
    }
    QByteArray& stream = data[f.stream];
    // The offsets still hold because this is the only change made to the stream's bytes.
    stream.replace(qsizetype(f.begin), qsizetype(f.end - f.begin), out);
    // The null filter and parameters tell qpdf that the new bytes are plain, whatever encoding the
    // stream had before.
    streams[f.stream].replaceStreamData(stream.toStdString(), QPDFObjectHandle::newNull(),
                                        QPDFObjectHandle::newNull());
    return write_qpdf(*qpdf);
  } catch (...) {
    // Also takes in what qpdf throws on damaged input. The changes were made to the opened copy,
    // so the caller's bytes are still whole and can be used another way.
    return std::nullopt;
  }
}

} // namespace text_edit
