// Line breaking of text boxes and the registration of their fonts.
#include "core/export/bake.h"

#include "core/export/pdfcanvas/font_registry.h"
#include "core/fonts/font_catalogue.h"
#include "core/fonts/font_metrics.h"
#include "core/platform/errors.h"

QStringList wrap(const QString& text, const QString& font_key, double size, double width) {
  // One look-up of the metrics for the whole text: candidates are measured word by word.
  const std::shared_ptr<const Metrics> m = metrics(font_key);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString current;
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
      const QString candidate = (current + QLatin1Char(' ') + word).trimmed();
      if (!current.isEmpty() && m->text_length(candidate, size) > width) {
        lines.append(current);
        current = word;
      } else {
        current = candidate;
      }
    }
    lines.append(current);
  }
  if (lines.isEmpty())
    lines.append(QString());
  return lines;
}

QString rl_font(const QString& font_key) {
  // The name follows the file the key resolves to, never the key's spelling: an unknown key
  // falls back to the default font's file and must not claim the name of a real font.
  const QString file = font_file(font_key);
  if (file.isEmpty())
    throw MorvenaError(QStringLiteral("nessun file per il carattere '%1'").arg(font_key));
  const QString name = pdfcanvas::font_registration_name(file);
  if (pdfcanvas::is_font_registered(name))
    return name;
  return pdfcanvas::register_font(name, file);
}
