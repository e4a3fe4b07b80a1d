// A stream's decoded bytes with a ceiling: the items of a document security store come from
// the file, and a small compressed stream can decode to gigabytes. Any thread.
#pragma once

#include <QByteArray>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>

namespace signing {

// More than any certificate, OCSP answer or CRL a signature needs.
constexpr qsizetype MAX_STORED_ITEM = 32 * 1024 * 1024;

// The decoded data of `stream`, or nothing when it is no stream, cannot be decoded or would
// pass `limit` bytes (decoding stops there). Never throws.
std::optional<QByteArray> bounded_stream_data(QPDFObjectHandle stream,
                                              qsizetype limit = MAX_STORED_ITEM);

} // namespace signing
