// The application's version and its comparable form.
#pragma once

#include <QList>
#include <QString>

inline const QString APP_VERSION = QStringLiteral("1.0.2");

// The version as a list of integers: trimmed, split at every ".", each piece a decimal
// integer. Any piece that is not one (an empty piece included) gives the list (0).
// Lists compare element by element; a prefix is the smaller, so 1.0 < 1.0.2 < 1.0.10.
QList<int> parse(const QString& version);
