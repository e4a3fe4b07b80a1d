#include "core/export/pdfcanvas/pdf_format.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pdfcanvas {

QByteArray pdf_number(double value) {
  if (!std::isfinite(value))
    throw ArgumentError(tr("numero non valido nel disegno PDF"));
  // Readers accept reals up to about 3.4e38; keep far away from their limits.
  value = std::clamp(value, -1.0e9, 1.0e9);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  QByteArray out(buf);
  // Trim trailing zeros and a dangling point: "12.5000" -> "12.5", "3.0000" -> "3".
  while (out.endsWith('0'))
    out.chop(1);
  if (out.endsWith('.'))
    out.chop(1);
  if (out == "-0" || out.isEmpty())
    out = "0";
  return out;
}

double unit_clamp(double value) {
  if (std::isnan(value))
    throw ArgumentError(tr("valore non valido nel disegno PDF"));
  return std::clamp(value, 0.0, 1.0);
}

} // namespace pdfcanvas
