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
// Writes the bytes to stdout, or to the staging file while a StagedStdout is alive.
void write_stdout(const QByteArray& bytes);

// While alive, what write_stdout writes goes to a temporary file, which commit() copies to
// stdout: a command that fails part way (an exception past this object) leaves stdout empty
// instead of the beginning of a JSON document, and a long result is still never held in
// memory. One at a time. Throws MorvenaError when the temporary file cannot be made, or
// written or read again (commit).
class StagedStdout {
public:
  StagedStdout();
  ~StagedStdout();
  StagedStdout(const StagedStdout&) = delete;
  StagedStdout& operator=(const StagedStdout&) = delete;
  // Copies everything written so far to stdout and ends the staging.
  void commit();
};

} // namespace cli
