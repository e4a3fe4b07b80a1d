// Reading the files the program is given and writing the files it makes, with the checks
// that keep a failure from passing for success: every output goes through write_file_atomic
// (whole or not at all, the target untouched on failure), every input through
// read_input_file (regular files of a sane size only), and no output may be one of the
// inputs it is made from.
//
// Any thread. Failures are MorvenaError with a message that names the file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The largest input file read into memory (2 GiB): past it a PDF or image is refused rather
// than read, so that a wrong file fails with a message instead of exhausting the memory.
inline constexpr qint64 MAX_INPUT_BYTES = qint64(2) << 30;

// Writes `data` to `path`. A regular (or not yet existing) target is replaced in one rename
// from a temporary file beside it, written, flushed and synced first; a symbolic link is
// followed, so the link stays and its target is replaced. A target that exists and is not a
// regular file (a device, a pipe) is written in place, and every write, the flush and the
// close are checked (so "-o /dev/full" fails). A folder is refused. On failure the temporary
// file is removed and the previous target stays as it was.
void write_file_atomic(const QString& path, const QByteArray& data);

// Encodes `image` in `format` ("PNG", "JPG", …; `quality` as QImage::save takes it) and
// writes it with write_file_atomic. PNG goes through encode_png (png_encode.h, fast zlib
// level; `quality` is ignored). Throws when the image cannot be encoded or written.
void save_image_atomic(const QString& path, const QImage& image, const char* format,
                       int quality = -1);

// Reads a whole input file. Refuses, before reading, a path that does not exist, is not a
// regular file (a folder, a device such as /dev/zero, a pipe) or is larger than `limit`.
QByteArray read_input_file(const QString& path, qint64 limit = MAX_INPUT_BYTES);

// Throws when `output` names the same file as one of `inputs` (after following symbolic
// links), so that a command never overwrites what it reads: "il file di uscita è anche un
// file di ingresso: {}".
void check_output_is_not_input(const QString& output, const QStringList& inputs);
