/*
 * Turns a typed page list into 0-based indices, checking each number before it is used, so a bad
 * part throws and no partial list is returned. Order and repeats are kept: "3,1-2,1" gives 2, 0,
 * 1, 0.
 */
#include "core/document/page_list.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QStringList>

QString page_out_of_range(int page, int page_count) {
  return fill(::tr_n("pagina {} fuori intervallo (il documento ha {} pagina)|"
                     "pagina {} fuori intervallo (il documento ha {} pagine)",
                     page_count),
              {QString::number(page), QString::number(page_count)});
}

QList<int> parse_page_list(const QString& text, int page_count) {
  QList<int> out;
  const QStringList parts = text.split(QLatin1Char(','));
  auto number = [&](const QString& s) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // Blank parts end up here too, so an empty text or a trailing comma is refused.
    if (!ok)
      throw MorvenaError(fill(::tr("elenco di pagine non valido «{}»"), {text}));
    if (v < 1 || v > page_count)
      throw MorvenaError(page_out_of_range(v, page_count));
    return v - 1;
  };
  for (const QString& part : parts) {
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    // A dash in first place does not make a range: "-3" is read as a number and refused as out of
    // range.
    if (dash > 0) {
      const int a = number(part.left(dash));
      const int b = number(part.mid(dash + 1));
      if (b < a)
        throw MorvenaError(fill(::tr("intervallo di pagine non valido «{}»"), {part}));
      for (int p = a; p <= b; ++p)
        out.append(p);
    } else {
      out.append(number(part));
    }
  }
  return out;
}
