// JSON written to stdout as it is produced, for results that grow with the document (the
// words of every page): nothing is held beyond the piece being written, and numbers carry
// the precision a page coordinate needs instead of seventeen digits.
//
// One thread. Writes go through stdio; a failed write is noticed when main() flushes.
#pragma once

#include <QByteArray>
#include <QString>

namespace cli {

// Appends `value` as a JSON number: at most three decimals (a thousandth of a point), no
// trailing zeros, "0" for a negative zero; a value that is not finite becomes 0.
void append_json_number(QByteArray& out, double value);
// Appends `text` as a JSON string (quotes, backslashes and control characters escaped,
// everything else as UTF-8).
void append_json_string(QByteArray& out, const QString& text);
// Writes the bytes to stdout.
void write_stdout(const QByteArray& bytes);

} // namespace cli
