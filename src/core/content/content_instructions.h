// A page's (or a form's) content stream as a list of instructions: each one's operands, its
// operator and the byte range it takes in the content, so that a rewrite can copy what it
// leaves alone byte for byte. Parsed with qpdf's content-stream parser.
//
// qpdf only; any thread. Throws qpdf's exceptions (callers run it inside qpdf_guard).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

namespace content {

// One instruction: its operands and operator, as a byte range of the parsed content. An
// inline image is the instruction "EI" whose operand is qpdf's inline image object and whose
// range runs from its BI; the dictionary's entries are the operands of the "ID" before it.
struct Instruction {
  std::string op;
  std::vector<QPDFObjectHandle> operands;
  size_t begin = 0;
  size_t end = 0;
};

// The instructions of `content` (decoded content bytes). `complete` (when given) is set to
// false when the parser met bytes it could not read (qpdf then stops or skips them).
std::vector<Instruction> parse_instructions(QPDF& pdf, const std::string& content,
                                            bool* complete = nullptr);

// The decoded bytes of every stream of the page's /Contents, joined with a newline after
// each (streams that are not streams are skipped).
std::string page_content_bytes(QPDFPageObjectHelper& page);

} // namespace content
