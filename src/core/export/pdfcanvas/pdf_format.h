// Small writers for the tokens of a content stream.
#pragma once

#include <QByteArray>

namespace pdfcanvas {

// A number as a PDF content-stream token: at most four decimals, no exponent, no "-0".
// Throws ArgumentError for NaN or infinity, which would make the stream unreadable.
QByteArray pdf_number(double value);

// A value clamped to [0, 1] (colour components, opacities); NaN throws ArgumentError.
double unit_clamp(double value);

} // namespace pdfcanvas
