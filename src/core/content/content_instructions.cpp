#include "core/content/content_instructions.h"

#include <qpdf/Buffer.hh>

namespace content {
namespace {

class Collector : public QPDFObjectHandle::ParserCallbacks {
public:
  std::vector<Instruction> instructions;
  bool complete = true;

  void handleObject(QPDFObjectHandle obj, size_t offset, size_t length) override {
    if (!pending_started_) {
      pending_.begin = offset;
      pending_started_ = true;
    }
    if (obj.isOperator()) {
      pending_.op = obj.getOperatorValue();
      pending_.end = offset + length;
      // An inline image's BI and ID carry no drawing of their own: the range of the EI that
      // ends it starts at its BI, so that dropping or replacing the EI takes the whole image.
      if (pending_.op == "BI") {
        inline_begin_ = pending_.begin;
        in_inline_ = true;
      }
      if (pending_.op == "EI" && in_inline_) {
        pending_.begin = inline_begin_;
        in_inline_ = false;
      }
      instructions.push_back(std::move(pending_));
      pending_ = Instruction{};
      pending_started_ = false;
    } else {
      pending_.operands.push_back(obj);
    }
  }
  // Operands left without their operator at the end: the content is cut short.
  void handleEOF() override { complete = pending_.operands.empty(); }

private:
  Instruction pending_;
  bool pending_started_ = false;
  size_t inline_begin_ = 0;
  bool in_inline_ = false;
};

} // namespace

std::vector<Instruction> parse_instructions(QPDF& pdf, const std::string& content, bool* complete) {
  Collector collector;
  // qpdf warns about what it cannot read and goes on: a warning here is bytes skipped.
  const size_t warnings_before = pdf.numWarnings();
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
  QPDFObjectHandle::parseContentStream(stream, &collector);
  if (complete)
    *complete = collector.complete && pdf.numWarnings() == warnings_before;
  return std::move(collector.instructions);
}

std::string page_content_bytes(QPDFPageObjectHelper& page) {
  std::string joined;
  for (QPDFObjectHandle stream : page.getPageContents()) {
    if (!stream.isStream())
      continue;
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    joined.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    joined.push_back('\n');
  }
  return joined;
}

} // namespace content
