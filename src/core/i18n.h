// Run-time translation keyed by the Italian text.
#pragma once

#include <QString>

// Returns the translation of `text` in the current interface language; the key is the
// Italian text itself, and a missing translation (or Italian) returns the text unchanged.
QString tr(const QString& text);
inline QString tr(const char* text) { return tr(QString::fromUtf8(text)); }
