// The last step of every signature the program writes: the written revision's /ByteRange is
// filled in, the bytes it covers are hashed with SHA-256 and the signature container made
// over that digest goes into the reserved /Contents. Any thread.
#pragma once

#include "core/signing/incremental_writer.h"

#include <QByteArray>
#include <functional>

namespace signing {

// The placeholders a signature dictionary's body carries for this step.
QByteArray byte_range_placeholder(); // "/ByteRange [0 0000000000 0000000000 0000000000]"
QByteArray contents_placeholder(qsizetype reserved_bytes); // "/Contents <00…00>"

// Fills the byte range of the signature dictionary `object_id` of `out` (whose body holds
// both placeholders), then the contents with `make_contents(sha256 of the covered bytes)`.
// Throws ArgumentError when the file is too large for the placeholder, MorvenaError when
// the container does not fit the reserved room; whatever `make_contents` throws passes.
QByteArray fill_signature(IncrementalWriter::Output out, int object_id, qsizetype reserved_bytes,
                          const std::function<QByteArray(const QByteArray& sha256)>& make_contents);

} // namespace signing
