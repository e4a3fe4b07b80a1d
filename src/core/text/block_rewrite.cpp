#include "core/text/block_rewrite.h"

#include "core/fonts/font_catalogue.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/render/pdfium_lock.h"
#include "core/text/block_plan.h"
#include "core/text/content_shift.h"
#include "core/text/font_reuse.h"
#include "core/text/own_font_text.h"
#include "core/text/page_font_sharing.h"
#include "core/text/pdfium_edit_support.h"
#include "core/text/text_blocks.h"
#include "core/text/text_spans.h"

#include <QFile>
#include <QHash>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace text_edit {
namespace {

// Anything but a list of exactly two values gives (0, 0) instead of an error.
QPointF point_of(const QVariant& v) {
  const QVariantList p = v.toList();
  return p.size() == 2 ? QPointF(p[0].toDouble(), p[1].toDouble()) : QPointF();
}

// Origins match within 0.5 points on each axis, limit included: (100, 200) matches (100.4, 199.6)
// but not (100.6, 200).
bool near_point(QPointF a, QPointF b) {
  return std::abs(a.x() - b.x()) <= 0.5 && std::abs(a.y() - b.y()) <= 0.5;
}

bool contains_point(const QList<QPointF>& points, QPointF p) {
  for (QPointF q : points)
    if (near_point(p, q))
      return true;
  return false;
}

// An empty path from font_file counts as a failed load, just like a file that cannot be opened.
QByteArray catalogue_program(const QString& key) {
  QFile file(font_file(key));
  if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
    throw MorvenaError(tr("caricamento font fallito"));
  return file.readAll();
}

} // namespace

namespace {
// Copies that outlive the page, so that blocks can be computed from them once the lock is
// released.
struct PageText {
  QList<Span> spans;
  double width = 0, height = 0;
};

// The visible spans of a page and its size, the page closed again. Caller holds the lock.
PageText read_page_text(FPDF_PAGE page) {
  PageText text;
  text.width = FPDF_GetPageWidthF(page);
  text.height = FPDF_GetPageHeightF(page);
  text.spans = page_spans(page, text.height);
  for (Span& s : text.spans)
    s.object = nullptr; // the page closes after this
  return text;
}
} // namespace

std::optional<QVariantMap> find_block_at(const PdfiumDocument& doc, int page_index, double x,
                                         double y) {
  PageText text;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    // A page out of range gives nullopt here, whereas page_block_records leaves the check to
    // load_edit_page, which throws.
    if (page_index < 0 || page_index >= FPDF_GetPageCount(doc.get()))
      return std::nullopt;
    // Declared after the lock and so destroyed before it: the page closes while the lock is still
    // held.
    PageHandle page(FPDF_LoadPage(doc.get(), page_index));
    if (!page)
      return std::nullopt;
    text = read_page_text(page.get());
  }
  return build_block(text.spans, text.width, text.height, x, y);
}

std::optional<QVariantMap> find_block_at(const QByteArray& data, int page_index, double x,
                                         double y) {
  pdfium_init();
  PdfiumDocument doc(data); // opening and closing take the lock themselves
  std::optional<QVariantMap> out = find_block_at(doc, page_index, x, y);
  doc.close();
  return out;
}

QVariantList page_block_records(const PdfiumDocument& doc, int page_index) {
  PageText text;
  {
    PdfiumGuard lock(PDFIUM_LOCK);
    PageHandle page = load_edit_page(doc, page_index);
    text = read_page_text(page.get());
  }
  return page_blocks(text.spans, text.width, text.height);
}

QVariantList page_block_records(const QByteArray& data, int page_index) {
  pdfium_init();
  PdfiumDocument doc(data);
  QVariantList out = page_block_records(doc, page_index);
  doc.close();
  return out;
}

QList<QVariantList> document_block_records(const QByteArray& data) {
  pdfium_init();
  QList<PageText> pages;
  {
    // The document takes the lock again when it opens and closes, so this must be a lock that one
    // thread can take more than once.
    PdfiumGuard lock(PDFIUM_LOCK);
    PdfiumDocument doc(data);
    const int count = FPDF_GetPageCount(doc.get());
    for (int p = 0; p < count; ++p) {
      // Each page closes at the end of its turn; only the copied spans pile up.
      PageHandle page = load_edit_page(doc, p);
      pages.append(read_page_text(page.get()));
    }
    doc.close();
  }
  // The blocks are plain computation: built outside the lock.
  QList<QVariantList> out;
  for (const PageText& text : pages)
    out.append(page_blocks(text.spans, text.width, text.height));
  return out;
}

namespace {

// The page's own fonts of the block's styles that can write text again (one font per name;
// two different fonts of one name are left to the other ways).
OwnFonts own_fonts_of(const QByteArray& data, int page_index, const QVariantMap& block) {
  QSet<QString> names;
  names.insert(
      block.value(QStringLiteral("style")).toMap().value(QStringLiteral("rawfont")).toString());
  for (const QVariant& s : block.value(QStringLiteral("line_styles")).toList())
    names.insert(s.toMap().value(QStringLiteral("rawfont")).toString());
  for (const QVariant& l : block.value(QStringLiteral("lines")).toList())
    for (const QVariant& s : l.toMap().value(QStringLiteral("spans")).toList())
      names.insert(s.toMap().value(QStringLiteral("rawfont")).toString());
  OwnFonts out;
  for (const QString& name : names) {
    if (name.isEmpty() || out.contains(base_font_name(name)))
      continue;
    const std::vector<std::shared_ptr<const ReusableFont>> fonts =
        page_reusable_fonts(data, page_index, name);
    // Rows are laid out along lines: a font that writes in columns is not written again.
    if (fonts.size() == 1 && !fonts.front()->vertical)
      out.insert(base_font_name(name), fonts.front());
  }
  return out;
}

// The page's text objects' fonts that are the given own fonts, found by their programs.
QHash<const ReusableFont*, FPDF_FONT> own_font_handles(FPDF_PAGE page, const OwnFonts& own) {
  QHash<const ReusableFont*, FPDF_FONT> out;
  QSet<FPDF_FONT> seen;
  const int n = std::max(0, FPDFPage_CountObjects(page));
  for (int i = 0; i < n && out.size() < own.size(); ++i) {
    FPDF_PAGEOBJECT obj = FPDFPage_GetObject(page, i);
    if (!obj || FPDFPageObj_GetType(obj) != FPDF_PAGEOBJ_TEXT)
      continue;
    FPDF_FONT font = FPDFTextObj_GetFont(obj);
    if (!font || seen.contains(font))
      continue;
    seen.insert(font);
    size_t length = 0;
    if (!FPDFFont_GetFontData(font, nullptr, 0, &length) || length == 0)
      continue;
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (!FPDFFont_GetFontData(font, reinterpret_cast<uint8_t*>(bytes.data()), length, &length))
      continue;
    char name[256] = {};
    const size_t need = FPDFFont_GetBaseFontName(font, name, sizeof(name));
    const QString base =
        need > 0 && need <= sizeof(name) ? base_font_name(QString::fromLatin1(name)) : QString();
    // The same program, or else the one font of that name the page's resources have (PDFium
    // may hand back a program it has prepared rather than the stored bytes).
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
      if ((it.value()->program == bytes || (!base.isEmpty() && it.key() == base)) &&
          !out.contains(it.value().get()))
        out.insert(it.value().get(), font);
  }
  return out;
}

} // namespace

BlockReplacement replace_block(const QByteArray& data, int page_index, const QVariantMap& block,
                               const QString& new_text, const EmbeddedFonts& embedded_fonts,
                               const DocumentCodePoints& document_points) {
  const OwnFonts own = own_fonts_of(data, page_index, block);
  pdfium_init();
  PdfiumGuard lock(PDFIUM_LOCK);
  BlockPlan plan = plan_block(block, new_text, embedded_fonts, own);
  const QVariantList lines = block.value(QStringLiteral("lines")).toList();
  BlockReplacement result;
  result.lines_before = int(lines.size());
  result.lines_after = plan.rows_after;
  result.way = plan.way;

  // Which objects go, which move with the kept rows below, and which spans of kept rows must
  // be written again because their object also carried a replaced row.
  QList<QPointF> remove, translate;
  for (int k = 0; k < int(lines.size()); ++k) {
    if (!plan.replaced_rows.contains(k))
      continue;
    for (const QVariant& sv : lines[k].toMap().value(QStringLiteral("spans")).toList()) {
      const QVariantMap s = sv.toMap();
      const QVariant obj = s.value(QStringLiteral("obj_origin"));
      remove.append(point_of(obj.isValid() ? obj : s.value(QStringLiteral("origin"))));
    }
  }
  const double delta = plan.delta;
  for (int k = 0; k < int(lines.size()); ++k) {
    if (plan.replaced_rows.contains(k))
      continue;
    const QVariantMap line = lines[k].toMap();
    const double extra = plan.suffix_rows.contains(k) ? delta : 0.0;
    for (const QVariant& sv : line.value(QStringLiteral("spans")).toList()) {
      const QVariantMap s = sv.toMap();
      const QPointF obj = point_of(s.value(QStringLiteral("obj_origin")));
      if (contains_point(remove, obj)) {
        TextStyle style;
        style.font = s.value(QStringLiteral("font")).toString();
        style.size = s.value(QStringLiteral("size")).toDouble();
        const QVariantList c = s.value(QStringLiteral("color")).toList();
        for (int i = 0; i < 3 && i < c.size(); ++i)
          style.color[i] = c[i].toDouble();
        style.rawfont = s.value(QStringLiteral("rawfont")).toString();
        plan.styles.push_back(style);
        plan.placements.append(Placement{point_of(s.value(QStringLiteral("origin"))).x(),
                                         line.value(QStringLiteral("baseline")).toDouble() + extra,
                                         s.value(QStringLiteral("text")).toString(),
                                         StyleRef(plan.styles.size() - 1)});
      } else if (plan.suffix_rows.contains(k)) {
        translate.append(obj);
      }
    }
  }

  std::vector<std::pair<QByteArray, QString>> shared; // program and mark of each font loaded
  PdfiumDocument doc(data);
  {
    std::map<QString, FontHandle> loaded; // outlive the page: new objects refer to them
    PageHandle page = load_edit_page(doc, page_index);
    // The objects taken off the page stay alive until it is saved: the page's own fonts they
    // use live as long as an object does, and the new text is written with them.
    std::vector<PageObjectHandle> removed;
    const QHash<const ReusableFont*, FPDF_FONT> own_handles = own_font_handles(page.get(), own);
    const double height = FPDF_GetPageHeightF(page.get());
    QList<FPDF_PAGEOBJECT> to_remove, to_move;
    {
      TextPageHandle tp(FPDFText_LoadPage(page.get()));
      const int n = tp ? std::max(0, FPDFText_CountChars(tp.get())) : 0;
      for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (!FPDFText_GetCharOrigin(tp.get(), i, &x, &y))
          continue;
        const QPointF at(x, y);
        const bool gone = contains_point(remove, at);
        if (!gone && !contains_point(translate, at))
          continue;
        FPDF_PAGEOBJECT obj = FPDFText_GetTextObject(tp.get(), i);
        if (!obj)
          continue;
        QList<FPDF_PAGEOBJECT>& list = gone ? to_remove : to_move;
        if (!list.contains(obj))
          list.append(obj);
      }
    }
    if (!remove.isEmpty() && to_remove.isEmpty())
      throw MorvenaError(tr("righe da sostituire non più individuabili"));
    for (FPDF_PAGEOBJECT obj : to_remove)
      to_move.removeAll(obj);
    // Text inside a Form XObject is not an object of the page: refuse rather than write the new
    // text over old text that would stay visible.
    for (FPDF_PAGEOBJECT obj : to_remove) {
      if (!FPDFPage_RemoveObject(page.get(), obj))
        throw MorvenaError(tr("impossibile rimuovere il testo originale"));
      removed.emplace_back(obj);
    }
    std::optional<double> lowest;
    if (std::abs(delta) >= 0.5) {
      // The content below moves first, so that the kept rows, still above the threshold, are
      // not moved a second time when they are translated afterwards.
      const QVariantList b = block.value(QStringLiteral("bbox")).toList();
      const double bottom = b.size() == 4 ? b[3].toDouble() : 0.0;
      // Only the block's own column moves: what lies beside it stays.
      const double left = b.size() == 4 ? b[0].toDouble() : -1e300;
      const double right = b.size() == 4 ? b[2].toDouble() : 1e300;
      lowest = shift_below(page.get(), height, bottom - 1.0, delta, true, left, right);
      for (FPDF_PAGEOBJECT obj : to_move)
        FPDFPageObj_Transform(obj, 1, 0, 0, 1, 0, -delta);
      result.shift = delta;
    }
    const double size =
        block.value(QStringLiteral("style")).toMap().value(QStringLiteral("size")).toDouble();
    if (lowest) {
      result.overflow = *lowest > height - 10;
    } else {
      const QVariantList b = block.value(QStringLiteral("bbox")).toList();
      const double end = plan.placements.isEmpty() ? (b.size() == 4 ? b[3].toDouble() : 0.0)
                                                   : plan.placements.last().baseline + size * 0.3;
      result.overflow = end > height - 20;
    }
    const StyleMeasure measure(plan.styles, embedded_fonts, own);
    result.used_original = !plan.placements.isEmpty();
    // Each catalogue font goes in once, as a subset of everything written in it here.
    std::map<QString, QString> catalogue_texts;
    for (const Placement& p : plan.placements) {
      const TextStyle& style = plan.styles.at(size_t(p.style));
      const std::shared_ptr<const ReusableFont> mine = measure.own_font_for(p.text, p.style);
      if (!p.text.trimmed().isEmpty() && !(mine && own_handles.contains(mine.get())) &&
          !measure.embedded_for(p.text, p.style))
        catalogue_texts[style.font.isEmpty() ? DEFAULT_FONT() : style.font] += p.text;
    }
    for (const Placement& p : plan.placements) {
      if (p.text.trimmed().isEmpty())
        continue;
      const TextStyle& style = plan.styles.at(size_t(p.style));
      // In the page's own font: its codes, each at its place along the row.
      if (const std::shared_ptr<const ReusableFont> mine = measure.own_font_for(p.text, p.style);
          mine && own_handles.contains(mine.get())) {
        CodedLine coded;
        double x = 0;
        bool first = true;
        const std::optional<std::vector<CodedPiece>> pieces = mine->encode(p.text);
        for (const CodedPiece& piece : *pieces) {
          const bool space = p.text.at(piece.start) == QLatin1Char(' ');
          if (piece.code) {
            if (first)
              coded.x0 = x;
            else
              coded.positions.push_back(float(x - coded.x0));
            first = false;
            coded.codes.push_back(*piece.code);
            coded.advances.push_back(piece.advance);
          }
          x += piece.advance * style.size + (space ? p.word_spacing : 0.0);
        }
        if (coded.codes.empty())
          continue;
        PageObjectHandle object =
            coded_text_object(doc.get(), own_handles.value(mine.get()), style.size, coded,
                              style.color, {1, 0, 0, 1, p.x + coded.x0, height - p.baseline});
        if (!FPDFPage_InsertObject(page.get(), object.get()))
          throw MorvenaError(tr("rigenerazione contenuto fallita"));
        object.release(); // the page owns it now
        const QString key = QStringLiteral("embedded:") + base_font_name(style.rawfont);
        if (!result.fonts.contains(key))
          result.fonts.append(key);
        continue;
      }
      const std::optional<QByteArray> embedded = measure.embedded_for(p.text, p.style);
      const QString key = embedded ? QStringLiteral("embedded:") + base_font_name(style.rawfont)
                                   : (style.font.isEmpty() ? DEFAULT_FONT() : style.font);
      if (!embedded)
        result.used_original = false;
      auto it = loaded.find(key);
      if (it == loaded.end()) {
        QByteArray program;
        QString mark;
        if (embedded) {
          program = *embedded;
        } else {
          const QString path = font_file(key);
          mark = shared_font_mark(key, path);
          program = catalogue_subset(path, catalogue_program(key), catalogue_texts[key],
                                     shared_code_points(data, page_index, mark, document_points));
        }
        shared.emplace_back(program, mark);
        FontHandle font(FPDFText_LoadFont(doc.get(),
                                          reinterpret_cast<const uint8_t*>(program.constData()),
                                          uint32_t(program.size()), FPDF_FONT_TRUETYPE, 1));
        if (!font)
          throw MorvenaError(tr("caricamento font fallito"));
        it = loaded.emplace(key, std::move(font)).first;
        result.fonts.append(key);
      }
      std::vector<float> positions;
      if (p.word_spacing > 0) {
        // Justified: each character at its own x, the spaces widened.
        const QList<double> advances = measure.advances(p.text, p.style);
        const QList<uint> codes = p.text.toUcs4();
        double x = 0;
        for (qsizetype k = 0; k + 1 < codes.size(); ++k) {
          x += advances.value(k) + (codes[k] == ' ' ? p.word_spacing : 0.0);
          positions.push_back(float(x));
        }
      }
      add_text_object(doc.get(), page.get(), it->second.get(), style.size, p.text, style.color,
                      {1, 0, 0, 1, p.x, height - p.baseline}, positions);
    }
    result.bytes = save_edited_page(doc.get(), page.get());
  }
  doc.close();
  for (const auto& [program, mark] : shared)
    result.bytes = share_page_font(result.bytes, page_index, program, mark);
  return result;
}

} // namespace text_edit
