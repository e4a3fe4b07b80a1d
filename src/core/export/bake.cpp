#include "core/export/bake.h"

#include "core/document/doc_backend.h"
#include "core/document/document.h"
#include "core/document/qpdf_io.h"
#include "core/document/structure_carry.h"
#include "core/export/bake_draw.h"
#include "core/export/bake_layer.h"
#include "core/export/pdfcanvas/canvas.h"
#include "core/forms/field_writer.h"
#include "core/forms/flatten.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool is_field(const QVariant& record) {
  return record.toMap().value(QStringLiteral("type")).toString() == QLatin1String("field");
}

bool is_highlight(const QVariant& record) {
  return record.toMap().value(QStringLiteral("type")).toString() == QLatin1String("highlight");
}

// Draws the non-field records of one page on a canvas of the page's size, each in its own
// save/restore; a record that fails becomes a warning and the next one is drawn. The editor
// lays highlights under every other overlay, so they are drawn first, each group in record
// order.
pdfcanvas::Canvas draw_layer(const PageModel& model, int page_number, const AssetMap& assets,
                             QHash<QString, QImage>& decoded, QStringList& warnings,
                             const std::shared_ptr<pdfcanvas::FontBook>& fonts) {
  pdfcanvas::Canvas canvas(model.width, model.height, fonts);
  const bake::PageContext page{page_number, model.height, &assets, &warnings, &decoded};
  for (const bool highlights : {true, false}) {
    for (const QVariant& item : model.items) {
      if (is_field(item) || is_highlight(item) != highlights)
        continue;
      const QVariantMap record = item.toMap();
      // Nothing of it would show: said rather than dropped in silence, and not drawn (its
      // numbers may be far beyond what a reader holds).
      if (bake::outside_page(record, model.width, model.height)) {
        warnings.append(
            fill(tr("Pagina {}: elemento '{}' fuori dalla pagina, non esportato"),
                 {QString::number(page_number), record.value(QStringLiteral("type")).toString()}));
        continue;
      }
      canvas.save_state();
      try {
        bake::draw_record(canvas, record, page);
      } catch (const std::exception& e) {
        // The frame in the interface language, as the reason is (the core's reasons are
        // catalogue texts).
        warnings.append(
            fill(tr("Pagina {}: elemento '{}' non esportato ({})"),
                 {QString::number(page_number), record.value(QStringLiteral("type")).toString(),
                  QString::fromUtf8(e.what())}));
        // A failure between the start of a path and its painting leaves the path open.
        canvas.end_path();
      }
      canvas.restore_state();
    }
  }
  return canvas;
}

} // namespace

QMap<int, QVariantList> fields_per_page(const PdfDocument& doc) {
  QMap<int, QVariantList> out;
  for (int i = 0; i < doc.pages().size(); ++i)
    for (const QVariant& item : doc.page(i).items)
      if (is_field(item))
        out[i].append(item);
  return out;
}

QByteArray bake_bytes(const PdfDocument& doc, const AssetMap& assets, bool form,
                      QStringList* warnings_out) {
  QStringList warnings;
  const QMap<int, QVariantList> new_fields = fields_per_page(doc);
  const QByteArray working = doc.tobytes();
  std::unique_ptr<QPDF> copy = open_qpdf(working, QString());
  SharedImages images;
  // One subset per font for the whole document, shared by every page's layer.
  auto fonts = std::make_shared<pdfcanvas::FontBook>();
  QHash<QString, QImage> decoded;
  QByteArray result;
  qpdf_guard([&] {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*copy).getAllPages();
    if (qsizetype(pages.size()) != doc.pages().size())
      throw MorvenaError(tr("le pagine del documento non corrispondono al modello"));
    for (int i = 0; i < doc.pages().size(); ++i) {
      const PageModel& model = doc.page(i);
      if (std::none_of(model.items.begin(), model.items.end(),
                       [](const QVariant& r) { return !is_field(r); }))
        continue;
      const pdfcanvas::Canvas layer = draw_layer(model, i + 1, assets, decoded, warnings, fonts);
      // The layer is built straight into the copy as a Form XObject.
      QPDFObjectHandle form = layer.form_xobject(*copy);
      images.share(form);
      if (!lay_form(*copy, pages[size_t(i)], form))
        warnings.append(fill(tr("Pagina {}: il contenuto della pagina non si legge per intero: "
                                "gli elementi aggiunti potrebbero non vedersi"),
                             {QString::number(i + 1)}));
    }
    // The fields come after the drawing, so that they lie above the overlays; their values
    // take the same subsets as the overlays' text.
    warnings += forms::add_fields(*copy, new_fields, fonts);
    fonts->embed_all();
    // Drawn overlays and new fields change the document: it no longer claims a PDF/A
    // conformance nobody has checked (an export without overlays keeps the claim).
    const bool changed = std::any_of(doc.pages().begin(), doc.pages().end(),
                                     [](const PageModel& p) { return !p.items.isEmpty(); });
    if (changed)
      strip_pdfa_identification(*copy);
    // A working copy recovered from a file whose trailer had no /Size keeps that trailer, and
    // qpdf then writes an empty cross-reference stream: an unreadable result.
    QPDFObjectHandle trailer = copy->getTrailer();
    if (!trailer.getKey("/Size").isInteger())
      trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(copy->getObjectCount() + 1));
    result = write_qpdf(*copy, WriteMode::GenerateObjStm);
  });
  if (!form)
    result = forms::flatten_fields(result, &warnings);
  if (warnings_out)
    *warnings_out = warnings;
  return result;
}

QStringList bake_pdf(const PdfDocument& doc, const QString& output_path, const AssetMap& assets,
                     bool form) {
  QStringList warnings;
  // A document opened with a password stays protected in the files written from it.
  const QByteArray plain = bake_bytes(doc, assets, form, &warnings);
  doc.check_output(plain, doc.all_page_indices());
  write_file_atomic(output_path, doc.protect_like_source(plain));
  return warnings;
}

QByteArray baked_copy(const PdfDocument& doc, const AssetMap& assets) {
  // The baked copy feeds the file tools (compression, protection), which take plain bytes
  // and protect their own output: it is not protected here. It stays in memory: the file
  // tools read it from there, and a round trip through a temporary file only cost a write,
  // a sync and a read of the whole document.
  QStringList warnings;
  QByteArray bytes = bake_bytes(doc, assets, true, &warnings);
  for (const QString& w : warnings)
    warn(w);
  return bytes;
}
