// The embedded TrueType programs of a PDF's fonts, found by name in the fonts its pages use.
//
// One thread per qpdf document. Never throws: a font that cannot be read is logged and left
// out.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QPDF;
class QPDFObjectHandle;

// The decoded /FontFile2 program of the first font of `pages` (in order; each page's own
// /Font resources, then, `with_forms`, those of the Form XObjects it draws) whose /BaseFont
// contains the name (subset prefix removed); nothing when none qualifies or reading fails
// (logged).
std::optional<QByteArray> embedded_font_program(const std::vector<QPDFObjectHandle>& pages,
                                                const QString& font_name, bool with_forms);

// embedded_font_program over the pages of a PDF held in memory (a one-page snapshot of the
// page being edited): only the fonts that page uses are looked at. Nothing when the bytes do
// not open.
std::optional<QByteArray> embedded_font_program_in(const QByteArray& pdf, const QString& font_name);
