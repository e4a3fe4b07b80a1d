#include "core/platform/version.h"

#include <QStringList>

QList<int> parse(const QString& version) {
  QList<int> out;
  const QStringList pieces = version.trimmed().split(QLatin1Char('.'));
  for (const QString& piece : pieces) {
    bool ok = false;
    // Decimal digits only: toInt would also take a sign or blanks.
    for (QChar c : piece)
      if (!c.isDigit() || c.unicode() > 127)
        return {0};
    const int v = piece.toInt(&ok, 10);
    if (!ok)
      return {0};
    out.append(v);
  }
  return out;
}
