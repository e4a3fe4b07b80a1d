#include "core/export/pdfcanvas/pdf_format.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace pdfcanvas {

QByteArray pdf_number(double value) {
  if (!std::isfinite(value))
    throw ArgumentError(tr("numero non valido nel disegno PDF"));
  // Readers accept reals up to about 3.4e38; keep far away from their limits.
  value = std::clamp(value, -1.0e9, 1.0e9);
  // Four decimals, correctly rounded as printf's "%.4f" gives them, without printf's cost:
  // a page of text writes thousands of numbers.
  char buf[48];
  const std::to_chars_result end =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  QByteArray out(buf, end.ptr - buf);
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
