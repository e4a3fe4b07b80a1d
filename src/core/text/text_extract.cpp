#include "core/text/text_extract.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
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
      raw.append(w);
    }
    chars.clear();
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

void search_page(const QList<Word>& words, int page, const QStringList& terms, QList<Hit>& hits) {
  const qsizetype m = terms.size();
  if (m == 0)
    return;
  QStringList lower;
  lower.reserve(words.size());
  for (const Word& w : words)
    lower.append(w.text.toLower());
  for (qsizetype k = 0; k + m <= words.size(); ++k) {
    bool ok = true;
    QRectF box;
    for (qsizetype i = 0; i < m && ok; ++i) {
      const Word& w = words.at(k + i);
      ok = w.same_line(words.at(k)) && lower.at(k + i).contains(terms.at(i));
      if (ok)
        box = i == 0 ? w.box() : box.united(w.box());
    }
    if (ok)
      hits.append(Hit{page, box});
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
