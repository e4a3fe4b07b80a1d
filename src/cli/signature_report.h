// What a command's output no longer carries of its inputs' digital signatures. Every command
// that writes a PDF with -o is told about here once, from main, before it runs; when it
// prints its JSON result, print_json asks which signatures its inputs carried intact that
// the output does not (by field name), says so on stderr (one line per output) and adds them
// to a JSON object result as "signatures_not_kept" (a signature an output still verifies,
// followed by nothing but signatures or a form filling it allows, is kept); a command that prints
// no JSON gets the stderr line when it ends. Only inputs that hold a /ByteRange are verified, so a
// command on unsigned files pays a scan of their bytes and nothing more.
#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// The command's arguments: positional files are its inputs, the values after -o its outputs;
// "--password" opens protected inputs.
void begin_signature_report(const QString& command, const QStringList& args);

// The signatures lost by the outputs written so far; computed at the first call after the
// outputs exist (and the stderr lines printed then), the same list afterwards. Empty when the
// command writes no PDF or its inputs carry no signature.
QStringList signatures_not_kept();

} // namespace cli
