#include "core/text/text_extract.h"
#include "core/text/text_extract_pdfium.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace text_extract {
namespace {

// Caller holds PDFIUM_LOCK.
QList<Word> words_of_page(FPDF_DOCUMENT pdf, int index) {
  PageHandle page(FPDF_LoadPage(pdf, index));
  if (!page)
    throw PdfiumError(fill(tr("PDFium: pagina {} non caricabile"), {QString::number(index + 1)}));
  const double height = FPDF_GetPageHeightF(page.get());
  TextPageHandle text_page(FPDFText_LoadPage(page.get()));
  if (!text_page)
    throw PdfiumError(
        fill(tr("PDFium: testo della pagina {} non leggibile"), {QString::number(index + 1)}));
  const int n = std::max(0, FPDFText_CountChars(text_page.get()));
  QString text;
  if (n > 0) {
    std::vector<unsigned short> buf(static_cast<size_t>(n) + 1, 0);
    const int got = FPDFText_GetText(text_page.get(), 0, n, buf.data());
    // The count includes the terminating zero.
    const int len = std::clamp(got - 1, 0, n);
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()), len);
  }

  QList<Word> raw;
  QString chars;
  QList<QRectF> boxes;
  double left = 0, bottom = 0, right = 0, top = 0;
  bool have_box = false;
  auto end_word = [&] {
    if (!chars.isEmpty()) {
      Word w;
      w.x0 = left;
      w.y0 = height - top;
      w.x1 = right;
      w.y1 = height - bottom;
      w.text = chars;
      w.char_boxes = boxes;
      raw.append(w);
    }
    chars.clear();
    boxes.clear();
    have_box = false;
  };
  for (int k = 0; k < n; ++k) {
    const QChar c = k < text.size() ? text.at(k) : QChar(u' ');
    if (c.isSpace()) {
      end_word();
      continue;
    }
    FS_RECTF r{};
    if (!FPDFText_GetLooseCharBox(text_page.get(), k, &r)) {
      end_word();
      continue;
    }
    const double l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
    const double b = std::min(r.bottom, r.top), t = std::max(r.bottom, r.top);
    if (!have_box) {
      left = l, right = rt, bottom = b, top = t;
      have_box = true;
    } else {
      left = std::min(left, l), right = std::max(right, rt);
      bottom = std::min(bottom, b), top = std::max(top, t);
    }
    chars.append(c);
    boxes.append(QRectF(QPointF(l, height - t), QPointF(rt, height - b)));
  }
  end_word();

  // Lines: a word starts a new line when its centre is further from the previous word's
  // centre than its own tolerance.
  int line = 0, word = 0;
  double prev_cy = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    Word& w = raw[i];
    const double cy = (w.y0 + w.y1) / 2;
    const double tol = std::max(2.0, 0.6 * (w.y1 - w.y0));
    if (i > 0 && std::abs(cy - prev_cy) > tol) {
      ++line;
      word = 0;
    }
    w.block = 0;
    w.line = line;
    w.word = word++;
    prev_cy = cy;
  }
  return raw;
}

// Caller holds PDFIUM_LOCK and has already called pdfium_init.
PdfiumDocument open_pdfium(const PdfDocument& doc) {
  if (!doc.is_open())
    throw MorvenaError(tr("nessun documento aperto"));
  return PdfiumDocument(doc.tobytes());
}

} // namespace

QList<Word> page_words(const PdfDocument& doc, int page_index) {
  if (page_index < 0 || page_index >= doc.page_count())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
  // PDFium's one-time initialisation takes the lock itself (possibly on the render thread):
  // it must be done before the lock is held here, or the two wait for each other.
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument pdf = open_pdfium(doc);
  QList<Word> out = words_of_page(pdf.get(), page_index);
  pdf.close();
  return out;
}

QList<QList<Word>> document_words(const PdfDocument& doc) {
  // PDFium's one-time initialisation takes the lock itself (possibly on the render thread):
  // it must be done before the lock is held here, or the two wait for each other.
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument pdf = open_pdfium(doc);
  QList<QList<Word>> out;
  const int count = FPDF_GetPageCount(pdf.get());
  for (int i = 0; i < count; ++i)
    out.append(words_of_page(pdf.get(), i));
  pdf.close();
  return out;
}

namespace {
// Caller holds PDFIUM_LOCK.
void walk_pages(FPDF_DOCUMENT pdf,
                const std::function<void(int page, const QList<Word>& words)>& sink, int first,
                int last) {
  const int count = FPDF_GetPageCount(pdf);
  const int end = last < 0 ? count - 1 : std::min(last, count - 1);
  for (int i = std::max(0, first); i <= end; ++i)
    sink(i, words_of_page(pdf, i));
}
} // namespace

void for_each_open_page_words(FPDF_DOCUMENT pdf,
                              const std::function<void(int page, const QList<Word>& words)>& sink,
                              int first, int last) {
  walk_pages(pdf, sink, first, last);
}

void for_each_page_words(const PdfDocument& doc,
                         const std::function<void(int page, const QList<Word>& words)>& sink,
                         int first, int last) {
  // The one-time initialisation takes the lock itself: before the lock is held here.
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument pdf = open_pdfium(doc);
  walk_pages(pdf.get(), sink, first, last);
  pdf.close();
}

void for_each_page_words(const QByteArray& bytes, const QString& password,
                         const QList<std::pair<double, double>>& offsets,
                         const std::function<void(int page, const QList<Word>& words)>& sink,
                         int first, int last) {
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  PdfiumDocument pdf(bytes, password.toUtf8());
  if (FPDF_GetPageCount(pdf.get()) != offsets.size())
    throw ArgumentError(tr("serve uno spostamento per ogni pagina"));
  // The page's box corner goes to (0, 0): x moves left by its x, and y (measured down from the
  // top, whose height is the same box's) moves down by its y.
  walk_pages(
      pdf.get(),
      [&](int page, const QList<Word>& words) {
        const auto [dx, dy] = offsets.at(page);
        if (dx == 0 && dy == 0) {
          sink(page, words);
          return;
        }
        QList<Word> moved = words;
        for (Word& w : moved) {
          w.x0 -= dx, w.x1 -= dx;
          w.y0 += dy, w.y1 += dy;
          for (QRectF& c : w.char_boxes)
            c.translate(-dx, dy);
        }
        sink(page, moved);
      },
      first, last);
  pdf.close();
}

QStringList search_terms(const QString& query) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  return query.toLower().split(ws, Qt::SkipEmptyParts);
}

namespace {

// The code point at `i` of `text` and how many units it takes.
std::pair<char32_t, qsizetype> code_point(const QString& text, qsizetype i) {
  const QChar c = text.at(i);
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
  return {c.unicode(), 1};
}

bool holds_spaceless(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const auto [c, n] = code_point(text, i);
    if (written_without_spaces(c))
      return true;
    i += n;
  }
  return false;
}

// A word lower-cased for matching, with the unit of the word's own text that each unit of
// the lowered text comes from (lower-casing may lengthen a character: İ becomes i̇).
struct Lowered {
  QString text;
  QList<qsizetype> source; // empty: unit j comes from unit j
  bool spaceless = false;  // holds a character of a script written without spaces

  qsizetype from(qsizetype j) const { return source.isEmpty() ? j : source.at(j); }
};

Lowered lowered(const QString& text) {
  Lowered out;
  out.text = text.toLower();
  out.spaceless = holds_spaceless(text);
  if (out.text.size() == text.size())
    return out;
  // Character by character, so that every lowered unit knows where it comes from.
  out.text.clear();
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = code_point(text, i).second;
    const QString piece = text.mid(i, n).toLower();
    out.text += piece;
    for (qsizetype k = 0; k < piece.size(); ++k)
      out.source.append(i);
    i += n;
  }
  return out;
}

// The words [first, last) of one line, their lowered texts joined without separators: the
// character sequence that terms of scripts written without spaces are matched against.
struct LineText {
  QString text;
  QList<qsizetype> word;  // the page word each unit belongs to
  QList<qsizetype> unit;  // its unit in that word's lowered text
  QList<qsizetype> start; // where each word of the line begins in `text`
};

LineText line_text(const QList<Lowered>& low, qsizetype first, qsizetype last) {
  LineText out;
  for (qsizetype w = first; w < last; ++w) {
    out.start.append(out.text.size());
    const QString& t = low.at(w).text;
    out.text += t;
    for (qsizetype j = 0; j < t.size(); ++j) {
      out.word.append(w);
      out.unit.append(j);
    }
  }
  return out;
}

// The hits of `terms` on the line of words [first, last), appended in reading order.
void search_line(const QList<Word>& words, const QList<Lowered>& low, qsizetype first,
                 qsizetype last, const QStringList& terms, const QList<bool>& flowing, int page,
                 QList<Hit>& hits) {
  const bool any_flowing = flowing.contains(true);
  const LineText line = any_flowing ? line_text(low, first, last) : LineText{};
  auto char_box = [&](qsizetype w, qsizetype j) { return words.at(w).char_box(low.at(w).from(j)); };
  // Units [from, to) of the line's text.
  auto line_box = [&](qsizetype from, qsizetype to) {
    QRectF box;
    for (qsizetype j = from; j < to; ++j)
      box = box.united(char_box(line.word.at(j), line.unit.at(j)));
    return box;
  };
  // A term found at unit `at` of word w's lowered text: the word's box, or the characters'
  // when the word is text written without spaces (the word may be a whole row of it).
  auto word_part = [&](qsizetype w, qsizetype at, qsizetype length) {
    if (!low.at(w).spaceless)
      return words.at(w).box();
    QRectF box;
    for (qsizetype j = at; j < at + length; ++j)
      box = box.united(char_box(w, j));
    return box;
  };
  // Term i (i ≥ 1) starting in word w: the last word it reaches and its box.
  auto part_at = [&](qsizetype w, qsizetype i) -> std::optional<std::pair<qsizetype, QRectF>> {
    const QString& term = terms.at(i);
    if (!flowing.at(i)) {
      const qsizetype at = low.at(w).text.indexOf(term);
      if (at < 0)
        return std::nullopt;
      return std::make_pair(w, word_part(w, at, term.size()));
    }
    const qsizetype begin = line.start.at(w - first);
    const qsizetype at = line.text.indexOf(term, begin);
    if (at < 0 || at >= begin + low.at(w).text.size())
      return std::nullopt;
    const qsizetype end = at + term.size();
    return std::make_pair(line.word.at(end - 1), line_box(at, end));
  };
  // The terms after the first, each starting in the word after the one the previous ended in.
  auto finish = [&](qsizetype reached, QRectF box) {
    for (qsizetype i = 1; i < terms.size(); ++i) {
      if (reached + 1 >= last)
        return false;
      const auto part = part_at(reached + 1, i);
      if (!part)
        return false;
      reached = part->first;
      box = box.united(part->second);
    }
    hits.append(Hit{page, box});
    return true;
  };
  const QString& head = terms.first();
  if (!flowing.first()) {
    // A word gives at most one match, however often it holds the term.
    for (qsizetype w = first; w < last; ++w) {
      const qsizetype at = low.at(w).text.indexOf(head);
      if (at >= 0)
        finish(w, word_part(w, at, head.size()));
    }
    return;
  }
  // Every occurrence on the line's characters, the next looked for after a hit.
  for (qsizetype at = line.text.indexOf(head); at >= 0;) {
    const qsizetype end = at + head.size();
    const bool hit = finish(line.word.at(end - 1), line_box(at, end));
    at = line.text.indexOf(head, hit ? end : at + 1);
  }
}

} // namespace

bool written_without_spaces(char32_t c) {
  switch (QChar::script(c)) {
  case QChar::Script_Han:
  case QChar::Script_Hiragana:
  case QChar::Script_Katakana:
  case QChar::Script_Bopomofo:
  case QChar::Script_Yi:
  case QChar::Script_Thai:
  case QChar::Script_Lao:
  case QChar::Script_Khmer:
  case QChar::Script_Myanmar:
  case QChar::Script_Tibetan:
    return true;
  default:
    break;
  }
  // Marks such text shares with others: ideographic punctuation and iteration marks, the
  // prolonged sound mark, the full-width and half-width forms of CJK typesetting.
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

void search_page(const QList<Word>& words, int page, const QStringList& terms, QList<Hit>& hits) {
  if (terms.isEmpty() || words.isEmpty())
    return;
  QList<bool> flowing;
  for (const QString& t : terms)
    flowing.append(holds_spaceless(t));
  QList<Lowered> low;
  low.reserve(words.size());
  for (const Word& w : words)
    low.append(lowered(w.text));
  // Lines are runs of consecutive words with the same (block, line): a match never crosses one.
  for (qsizetype first = 0; first < words.size();) {
    qsizetype last = first + 1;
    while (last < words.size() && words.at(last).same_line(words.at(first)))
      ++last;
    search_line(words, low, first, last, terms, flowing, page, hits);
    first = last;
  }
}

QList<Hit> search_words(const QList<QList<Word>>& pages, const QString& query) {
  const QStringList terms = search_terms(query);
  QList<Hit> hits;
  for (qsizetype p = 0; p < pages.size() && !terms.isEmpty(); ++p)
    search_page(pages.at(p), static_cast<int>(p), terms, hits);
  return hits;
}

QList<Hit> search(const PdfDocument& doc, const QString& query) {
  const QStringList terms = search_terms(query);
  QList<Hit> hits;
  if (terms.isEmpty())
    return hits;
  // Page by page: only the hits are kept, not every page's words.
  for_each_page_words(
      doc, [&](int page, const QList<Word>& words) { search_page(words, page, terms, hits); });
  return hits;
}

QVariantList word_tuple(const Word& w) {
  return {w.x0, w.y0, w.x1, w.y1, w.text, w.block, w.line, w.word};
}

} // namespace text_extract
