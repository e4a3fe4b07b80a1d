// The process-wide set of fonts the canvases draw with. Each file is parsed once and shared
// by every canvas afterwards; all functions are thread-safe.
#pragma once

#include "core/export/pdfcanvas/ttf_font.h"

#include <QString>
#include <memory>

namespace pdfcanvas {

// The parsed font of a file, loaded on first use and kept for the whole run. Paths are
// compared after making them absolute and clean. Throws MorvenaError when the file cannot
// be used (nothing is cached then, so a later call tries again).
std::shared_ptr<const TrueTypeFont> font_for_file(const QString& path);

// The name under which a font file is registered: "F_", the letters and digits of the
// file's base name, "_" and eight hexadecimal digits of a hash of its clean absolute path
// ("/f/LiberationSerif-Bold.ttf" -> "F_LiberationSerifBold_1f0c9a2e"). One name per file:
// font keys that differ only in punctuation, or that resolve to another file, never share
// a name.
QString font_registration_name(const QString& file);

// Registers the file under the name once and returns the name. Registering the same name
// again does nothing (the first file stays: names come from font_registration_name, one
// per file). Throws MorvenaError when the file cannot be parsed.
QString register_font(const QString& name, const QString& path);

// True once register_font has succeeded for the name.
bool is_font_registered(const QString& name);

// The font registered under the name. Throws ArgumentError for an unknown name.
std::shared_ptr<const TrueTypeFont> registered_font(const QString& name);

} // namespace pdfcanvas
