#include "core/document/page_summary.h"

#include "core/document/normalize.h"
#include "core/document/qpdf_io.h"

#include <qpdf/QPDF.hh>

PageSummary read_page_summary(const QByteArray& source, const QString& password,
                              std::unique_ptr<QPDF>* keep) {
  std::unique_ptr<QPDF> pdf = open_qpdf(source, password, /*push_inherited*/ false);
  PageSummary out;
  qpdf_guard([&] {
    out.encrypted = pdf->isEncrypted();
    const std::vector<QPDFObjectHandle>& pages = pdf->getAllPages();
    out.sizes.reserve(static_cast<qsizetype>(pages.size()));
    bool shifts_only = true;
    for (const QPDFObjectHandle& page : pages) {
      out.sizes.append(normalized_size(page));
      if (!shifts_only)
        continue;
      if (const auto offset = normalization_offset(page))
        out.offsets.append(*offset);
      else
        shifts_only = false;
    }
    if (!shifts_only)
      out.offsets.clear();
  });
  out.warnings = take_warnings(*pdf);
  if (keep)
    *keep = std::move(pdf);
  return out;
}
