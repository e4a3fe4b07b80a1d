/*
 * Decodes a stream into memory through a qpdf pipeline whose last stage throws once the limit
 * would be passed.
 */
#include "core/signing/bounded_stream.h"

#include <qpdf/Pipeline.hh>
#include <stdexcept>

namespace signing {

namespace {

struct TooLarge : std::runtime_error {
  TooLarge() : std::runtime_error("stream over its limit") {}
};

// Collects what passes through it and stops the decoding past the limit.
class CappedSink : public Pipeline {
public:
  CappedSink(QByteArray& out, qsizetype limit)
      : Pipeline("capped", nullptr), out_(out), limit_(limit) {}
  void write(unsigned char const* data, size_t len) override {
    // Checked before appending: with a limit of 10 and 8 bytes held, 2 more fit and 3 throw.
    if (out_.size() + qsizetype(len) > limit_)
      throw TooLarge();
    out_.append(reinterpret_cast<const char*>(data), qsizetype(len));
  }
  void finish() override {}

private:
  QByteArray& out_;
  qsizetype limit_;
};

} // namespace

std::optional<QByteArray> bounded_stream_data(QPDFObjectHandle stream, qsizetype limit) {
  if (!stream.isStream())
    return std::nullopt;
  QByteArray out;
  try {
    CappedSink sink(out, limit);
    bool filtered = false;
    // An unset `filtered` means the data was not decoded, so it counts as failure. Partial output
    // is discarded.
    if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true) || !filtered)
      return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

} // namespace signing
