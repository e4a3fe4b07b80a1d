// Numbers as the PDF canvas writes them: four decimals, trailing zeros and point removed,
// exactly what printf's "%.4f" rounds to.
#include "core/export/pdfcanvas/pdf_format.h"
#include "core/platform/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {
QByteArray printf_reference(double value) {
  value = std::clamp(value, -1.0e9, 1.0e9);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  QByteArray out(buf);
  while (out.endsWith('0'))
    out.chop(1);
  if (out.endsWith('.'))
    out.chop(1);
  if (out == "-0" || out.isEmpty())
    out = "0";
  return out;
}
} // namespace

TEST(PdfNumber, FourDecimalsAsPrintfRoundsThem) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{1, "1"}, Case{0.5, "0.5"}, Case{12.5, "12.5"}, Case{-0.00001, "0"}, Case{-0.0, "0"},
        Case{0.00005, "0.0001"}, Case{0.000049, "0"}, Case{-3.14159265, "-3.1416"},
        Case{2e12, "1000000000"}, Case{-2e12, "-1000000000"}, Case{841.88976377952, "841.8898"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(pdfcanvas::pdf_number(c.value), QByteArray(c.text));
  }
  // Halfway cases in binary and a spread of magnitudes: the same digits as printf.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-2000, 2000);
  for (int i = 0; i < 200000; ++i) {
    double v = spread(random);
    if (i % 3 == 0)
      v = std::round(v * 20000) / 20000; // ends in 5 at the fifth decimal, or near it
    if (i % 7 == 0)
      v /= 1e4;
    ASSERT_EQ(pdfcanvas::pdf_number(v), printf_reference(v)) << v;
  }
  EXPECT_THROW(pdfcanvas::pdf_number(std::numeric_limits<double>::quiet_NaN()), ArgumentError);
  EXPECT_THROW(pdfcanvas::pdf_number(std::numeric_limits<double>::infinity()), ArgumentError);
}
