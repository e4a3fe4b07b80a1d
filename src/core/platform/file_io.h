// Reading the files the program is given and writing the files it makes, with the checks
// that keep a failure from passing for success: every output goes through write_file_atomic
// (whole or not at all, the target untouched on failure), every input through
// read_input_file (regular files of a sane size only), and no output may be one of the
// inputs it is made from.
//
// Any thread. Failures are MorvenaError with a message that names the file.
#pragma once

#include <QByteArray>
#include <QFile>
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

// An output written in pieces, with write_file_atomic's promise: the bytes go to a staging
// file — a temporary file beside a regular (or not yet existing) target, or one in the
// system's temporary folder for a target that is a device or a pipe — which can be read back
// and checked before commit() makes it the target (one rename; a device target gets the
// staging file's bytes written in place). Destroyed without commit(), the staging file is
// removed and the target stays as it was. For outputs too large to hold in memory twice.
// One thread at a time; every failure is MorvenaError naming the target.
class StreamedOutput {
public:
  // Refuses an empty path or a folder; creates the staging file.
  explicit StreamedOutput(const QString& path);
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // Appends to the staging file (only before finish()).
  void write(const char* data, qint64 size);
  // Appends the bytes of the file at `path`, read in pieces.
  void write_file(const QString& path);
  // Flushes the staging file to the disk and closes it; it is then complete and can be read
  // at staging_path(). Does nothing the second time.
  void finish();
  // Where the bytes are being written.
  const QString& staging_path() const { return staging_path_; }
  // The bytes written so far.
  qint64 size() const { return size_; }
  // Drops what was written so far, for a writer that starts over (only before finish()).
  void restart();
  // finish(), then the staging file becomes the target. Only once.
  void commit();

private:
  [[noreturn]] void fail(const QString& reason);
  void write_through(const char* data, qint64 size);
  void flush_pending();

  static constexpr qint64 PENDING_LIMIT = 1 << 20;

  QString path_;   // as the caller named it, for messages
  QString target_; // the file replaced (a symbolic link's target)
  bool device_ = false;
  QString staging_path_;
  QFile staging_;
  QByteArray pending_; // bytes not yet handed to the file
  qint64 size_ = 0;
  bool finished_ = false;
  bool committed_ = false;
};

// Encodes `image` in `format` ("PNG", "JPG", …; `quality` as QImage::save takes it) and
// writes it with write_file_atomic. PNG goes through encode_png (png_encode.h, fast zlib
// level; `quality` is ignored). Throws when the image cannot be encoded or written.
void save_image_atomic(const QString& path, const QImage& image, const char* format,
                       int quality = -1);

// Why `path` cannot be read as an input file, in the interface language: "il file non esiste",
// or what it is instead of a regular file (a folder, a pipe, a device, a socket) and that a
// regular file is needed, or that its name is too long; empty for a regular file.
QString input_file_problem(const QString& path);

// The checks read_input_file makes before reading, for a reader that opens the file itself
// and reads it in pieces. Throws MorvenaError as read_input_file does.
void check_input_file(const QString& path, qint64 limit = MAX_INPUT_BYTES);

// Reads exactly `size` bytes at `offset` of the open file into `to`; false when the file is
// shorter or a read fails (the reason in file.errorString()). For readers that ask for
// pieces of a file at places of their choosing.
bool read_exactly_at(QFile& file, qint64 offset, char* to, qint64 size);

// Reads a whole input file. Refuses, before reading, a path that does not exist, is not a
// regular file (a folder, a device such as /dev/zero, a pipe) or is larger than `limit`.
QByteArray read_input_file(const QString& path, qint64 limit = MAX_INPUT_BYTES);

// Throws when `output` names the same file as one of `inputs` (after following symbolic
// links), so that a command never overwrites what it reads: "il file di uscita è anche un
// file di ingresso: {}".
void check_output_is_not_input(const QString& output, const QStringList& inputs);
