// Line breaking of text boxes (the editor's, text_layout.h) and the registration of their fonts.
#include "core/export/bake.h"

#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/fonts/text_layout.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

QStringList wrap(const QString& text, const QString& font_key, double size, double width) {
  QStringList lines;
  for (const LaidLine& line : lay_out_text(text, font_key, size, width))
    lines.append(line.text);
  return lines;
}

QString rl_font(const QString& font_key) {
  // The name follows the file the key resolves to, never the key's spelling: an unknown key
  // falls back to the default font's file and must not claim the name of a real font.
  const QString file = font_file(font_key);
  if (file.isEmpty())
    throw MorvenaError(fill(tr("nessun file per il carattere '{}'"), {font_key}));
  const QString name = pdfcanvas::font_registration_name(file);
  if (pdfcanvas::is_font_registered(name))
    return name;
  return pdfcanvas::register_font(name, file);
}
