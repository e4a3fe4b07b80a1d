#include "core/text/text_edit.h"

#include "core/fonts/font_coverage.h"

#include "core/document/document.h"
#include "core/document/font_programs.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/text/block_rewrite.h"
#include "core/text/text_edit_pdfium.h"

#include <algorithm>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace text_edit {
namespace {
void require_open(const PdfDocument& doc) {
  if (!doc.is_open())
    throw MorvenaError(tr("nessun documento aperto"));
}

// An open document with a page at `page_index`.
void require_page(const PdfDocument& doc, int page_index) {
  // Checked first, so that a missing document is reported as such and not as a wrong page. The
  // message counts pages from 1: index 4 is shown as page 5.
  require_open(doc);
  if (page_index < 0 || page_index >= doc.page_count())
    throw ArgumentError(fill(tr("pagina {} fuori intervallo"), {QString::number(page_index + 1)}));
}

// Readers draw what they can of a content stream that no longer decodes, and a rewrite keeps
// only that: such a page is refused rather than cut short without a word. `snapshot` is the
// page's own one-page copy.
void require_whole_content(const QByteArray& snapshot) {
  bool whole = true;
  try {
    const std::unique_ptr<QPDF> pdf = open_qpdf(snapshot, {});
    for (QPDFObjectHandle page : pdf->getAllPages())
      for (QPDFObjectHandle stream : QPDFPageObjectHelper(page).getPageContents()) {
        Pl_Discard sink;
        bool attempted = false;
        if (!stream.pipeStreamData(&sink, &attempted, 0, qpdf_dl_generalized, true))
          whole = false;
      }
  } catch (...) {
    whole = false;
  }
  if (!whole)
    throw MorvenaError(tr("il contenuto della pagina non si puo' riscrivere senza perdite"));
}
// What the document's catalogue subsets of a mark cover, for a new subset to cover too.
DocumentCodePoints document_code_points(const PdfDocument& doc) {
  return [&doc](const QString& mark) {
    std::vector<char32_t> out;
    for (const QByteArray& program : doc.shared_subset_programs(mark)) {
      const std::vector<char32_t> some = font_program_code_points(program);
      out.insert(out.end(), some.begin(), some.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
}
} // namespace

QVariantList page_spans(const PdfDocument& doc, int page_index) {
  require_page(doc, page_index);
  return page_span_records(doc.pdfium_copy(), page_index);
}

// A page out of range gives nullopt here, while page_spans throws: a point off the pages simply
// has no text. The inner call goes to the overload that works on the PDFium copy.
std::optional<QVariantMap> find_span_at(const PdfDocument& doc, int page_index, double x,
                                        double y) {
  require_open(doc);
  if (page_index < 0 || page_index >= doc.page_count())
    return std::nullopt;
  return text_edit::find_span_at(doc.pdfium_copy(), page_index, x, y);
}

bool measure_overflow(const PdfDocument&, int, const QVariantMap&, const QString&) { return false; }

SpanEditResult apply_span_edit(PdfDocument& doc, int page_index, const QVariantMap& span,
                               const QString& new_text) {
  require_page(doc, page_index);
  const QByteArray snapshot = doc.snapshot_page(page_index);
  require_whole_content(snapshot);
  const EmbeddedFonts fonts =
      embedded_fonts_in_page(snapshot, {span.value(QStringLiteral("rawfont")).toString()});
  const Replacement done =
      replace_span(snapshot, 0, span, new_text, fonts, document_code_points(doc));
  // Only now is the working copy touched; should the new page not go in, the old one is put
  // back from its snapshot so that the document keeps all its pages.
  doc.swap_page(page_index, done.bytes, snapshot);
  return SpanEditResult{done.used_original, done.font, done.shifted};
}

std::optional<QVariantMap> find_block_at(const PdfDocument& doc, int page_index, double x,
                                         double y) {
  require_open(doc);
  if (page_index < 0 || page_index >= doc.page_count())
    return std::nullopt;
  return text_edit::find_block_at(doc.pdfium_copy(), page_index, x, y);
}

// Unlike find_block_at, an index out of range is an error here and not an empty answer.
QVariantList page_blocks(const PdfDocument& doc, int page_index) {
  require_page(doc, page_index);
  return page_block_records(doc.pdfium_copy(), page_index);
}

BlockEditResult apply_block_edit(PdfDocument& doc, int page_index, const QVariantMap& block,
                                 const QString& new_text) {
  require_page(doc, page_index);
  const QByteArray snapshot = doc.snapshot_page(page_index);
  require_whole_content(snapshot);
  QStringList names{
      block.value(QStringLiteral("style")).toMap().value(QStringLiteral("rawfont")).toString()};
  for (const QVariant& s : block.value(QStringLiteral("line_styles")).toList())
    names.append(s.toMap().value(QStringLiteral("rawfont")).toString());
  for (const QVariant& l : block.value(QStringLiteral("lines")).toList())
    for (const QVariant& s : l.toMap().value(QStringLiteral("spans")).toList())
      names.append(s.toMap().value(QStringLiteral("rawfont")).toString());
  const EmbeddedFonts fonts = embedded_fonts_in_page(snapshot, names);
  const BlockReplacement done =
      replace_block(snapshot, 0, block, new_text, fonts, document_code_points(doc));
  doc.swap_page(page_index, done.bytes, snapshot);
  return BlockEditResult{done.used_original, done.overflow, done.lines_before, done.lines_after,
                         done.shift,         done.way,      done.fonts};
}

namespace {
// The programs `find` gives for the base names of `stored_names`, each name asked once.
EmbeddedFonts fonts_found(const QStringList& stored_names,
                          const std::function<std::optional<QByteArray>(const QString&)>& find) {
  EmbeddedFonts out;
  for (const QString& name : stored_names) {
    const QString base = base_font_name(name);
    if (name.isEmpty() || base.isEmpty() || out.contains(base))
      continue;
    try {
      if (const std::optional<QByteArray> bytes = find(base); bytes && !bytes->isEmpty())
        out.insert(base, *bytes);
    } catch (...) {
      // An unreadable font only means the catalogue font is used.
    }
  }
  return out;
}

} // namespace

EmbeddedFonts embedded_fonts_for(const PdfDocument& doc, const QStringList& stored_names) {
  return fonts_found(stored_names,
                     [&](const QString& base) { return doc.embedded_font_bytes(base); });
}

EmbeddedFonts embedded_fonts_in_page(const QByteArray& snapshot, const QStringList& stored_names) {
  return fonts_found(stored_names,
                     [&](const QString& base) { return embedded_font_program_in(snapshot, base); });
}

} // namespace text_edit
