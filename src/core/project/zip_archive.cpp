/*
 * Wraps libzip for writing an archive in memory and for reading one from disk under a size limit.
 * ZipWriter collects entries with add, and libzip reads and compresses them only when finish
 * closes the archive and copies out its bytes; after that the writer accepts nothing more.
 * ZipReader lists or finds entries by index, and read inflates one in chunks, charging each chunk
 * to a budget shared by all reads of that reader. libzip failures that stop the work become
 * MorvenaError.
 */
#include "core/project/zip_archive.h"

#include "core/i18n/i18n.h"

#include "core/platform/errors.h"

#include <QFile>
#include <limits>
#include <zip.h>

namespace ziparc {

namespace {

// Copies the text into a QString, because libzip's string belongs to `err`: call it before
// zip_error_fini.
QString error_text(zip_error_t* err) { return QString::fromUtf8(zip_error_strerror(err)); }

QByteArray native_path(const QString& path) {
#ifdef Q_OS_WIN
  return path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
  return QFile::encodeName(path);
#endif
}

// Uses a larger unit only when it divides evenly: 1073741824 gives "1 GiB", 1610612736 gives "1536
// MiB" and 1500 stays "1500 byte".
QString size_text(qint64 bytes) {
  constexpr qint64 kMiB = 1024 * 1024;
  if (bytes >= 1024 * kMiB && bytes % (1024 * kMiB) == 0)
    return QStringLiteral("%1 GiB").arg(bytes / (1024 * kMiB));
  if (bytes >= kMiB && bytes % kMiB == 0)
    return QStringLiteral("%1 MiB").arg(bytes / kMiB);
  return QStringLiteral("%1 byte").arg(bytes);
}

// zip_source_free drops one reference; the source itself goes when the last one is released.
struct SourceDeleter {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

struct ZipWriter::Impl {
  std::unique_ptr<zip_source_t, SourceDeleter> buffer;
  // Null once finish has closed or discarded the archive; add_entry, finish and the destructor
  // test it.
  zip_t* za = nullptr;
  QList<QByteArray> kept; // the entries' bytes, read by libzip at zip_close
};

ZipWriter::ZipWriter() : d_(std::make_unique<Impl>()) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) {
    const QString text = error_text(&err);
    zip_error_fini(&err);
    throw MorvenaError(fill(tr("archivio non creato: {}"), {text}));
  }
  d_->buffer.reset(src);
  // The archive takes a reference of its own; ours keeps the written bytes readable after
  // zip_close.
  zip_source_keep(src);
  d_->za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  // The destructor does not run when the constructor throws, but the `d_` member is still
  // destroyed and releases the reference held in `buffer`.
  if (!d_->za) {
    zip_source_free(src); // the reference the archive would have owned
    const QString text = error_text(&err);
    zip_error_fini(&err);
    throw MorvenaError(fill(tr("archivio non creato: {}"), {text}));
  }
  zip_error_fini(&err);
}

// Drops an archive that was never finished. This runs before the members are destroyed, so `kept`
// still holds the bytes the entries point to.
ZipWriter::~ZipWriter() {
  if (d_->za)
    zip_discard(d_->za);
}

void ZipWriter::add(const QString& name, const QByteArray& data) { add_entry(name, data); }

// ZIP keeps the Unix mode in the upper 16 bits of the external attributes: 0100644 (0x81A4) is
// stored as 0x81A40000.
void ZipWriter::add(const QString& name, const QByteArray& data, quint32 unix_mode) {
  const zip_int64_t idx = add_entry(name, data);
  if (zip_file_set_external_attributes(d_->za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(unix_mode) << 16) != 0)
    throw MorvenaError(fill(tr("attributi di {} non impostati: {}"),
                            {name, QString::fromUtf8(zip_strerror(d_->za))}));
}

long long ZipWriter::add_entry(const QString& name, const QByteArray& data) {
  if (!d_->za)
    throw MorvenaError(tr("archivio già chiuso"));
  // The source copies nothing and libzip reads the bytes only at zip_close: keep a shared
  // (not deep) copy of the array alive until then.
  d_->kept.append(data);
  // The pointer given to libzip is to the shared payload, not to the QByteArray object, so it
  // stays valid when the list grows and moves its elements.
  const QByteArray& held = d_->kept.constLast();
  zip_source_t* src = zip_source_buffer(d_->za, held.isEmpty() ? nullptr : held.constData(),
                                        static_cast<zip_uint64_t>(held.size()), 0);
  if (!src)
    throw MorvenaError(
        fill(tr("voce {} non aggiunta: {}"), {name, QString::fromUtf8(zip_strerror(d_->za))}));
  const QByteArray utf8 = name.toUtf8();
  // Without an overwrite flag libzip refuses a name already in the archive. It takes ownership of
  // `src` only on success, hence the free below.
  const zip_int64_t idx = zip_file_add(d_->za, utf8.constData(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    throw MorvenaError(
        fill(tr("voce {} non aggiunta: {}"), {name, QString::fromUtf8(zip_strerror(d_->za))}));
  }
  if (zip_set_file_compression(d_->za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) != 0)
    throw MorvenaError(fill(tr("compressione di {} non impostata: {}"),
                            {name, QString::fromUtf8(zip_strerror(d_->za))}));
  return idx;
}

QByteArray ZipWriter::finish() {
  if (!d_->za)
    throw MorvenaError(tr("archivio già chiuso"));
  // A failed zip_close leaves the archive allocated, so it is discarded here; the null pointer
  // then keeps the destructor from freeing it again.
  if (zip_close(d_->za) != 0) {
    const QString text = QString::fromUtf8(zip_strerror(d_->za));
    zip_discard(d_->za);
    d_->za = nullptr;
    throw MorvenaError(fill(tr("archivio non scritto: {}"), {text}));
  }
  d_->za = nullptr;

  zip_source_t* src = d_->buffer.get();
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(src, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      st.size > zip_uint64_t(std::numeric_limits<qsizetype>::max()))
    throw MorvenaError(tr("archivio non leggibile dopo la scrittura"));
  if (zip_source_open(src) != 0)
    throw MorvenaError(tr("archivio non leggibile dopo la scrittura"));
  QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
  qsizetype done = 0;
  while (done < out.size()) {
    const zip_int64_t n =
        zip_source_read(src, out.data() + done, static_cast<zip_uint64_t>(out.size() - done));
    // An error and an early end both just stop the loop, so that the source is closed and released
    // first; the length check below then throws.
    if (n <= 0)
      break;
    done += static_cast<qsizetype>(n);
  }
  zip_source_close(src);
  d_->buffer.reset();
  if (done != out.size())
    throw MorvenaError(tr("archivio non leggibile dopo la scrittura"));
  return out;
}

// `budget_` shrinks with each read, while `limit_` keeps the starting value for the error text.
ZipReader::ZipReader(const QString& path, qint64 budget) : budget_(budget), limit_(budget) {
  int code = 0;
  za_ = zip_open(native_path(path).constData(), ZIP_RDONLY, &code);
  if (!za_) {
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
      throw MorvenaError(tr("il file non è un archivio ZIP valido"));
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = error_text(&err);
    zip_error_fini(&err);
    throw MorvenaError(fill(tr("archivio non aperto: {}"), {text}));
  }
}

ZipReader::~ZipReader() {
  if (za_)
    zip_discard(za_); // read-only: nothing to write back
}

QList<EntryInfo> ZipReader::entries() const {
  QList<EntryInfo> out;
  const zip_int64_t n = zip_get_num_entries(za_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Entries that cannot be described are skipped, so a position in the list may differ from the
    // archive index: pass EntryInfo::index to read.
    if (zip_stat_index(za_, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !st.name)
      continue;
    EntryInfo e;
    e.index = i;
    e.name = QString::fromUtf8(st.name);
    if (st.valid & ZIP_STAT_SIZE)
      e.size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : static_cast<qint64>(st.size);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za_, static_cast<zip_uint64_t>(i), 0, &opsys,
                                         &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // Reverses the shift made by add: a stored mode of 0120777 masks to 0120000 and marks a
      // symbolic link.
      e.unix_mode = attributes >> 16;
      e.link = (e.unix_mode & 0170000) == 0120000; // S_IFMT == S_IFLNK
    }
    out.append(e);
  }
  return out;
}

qint64 ZipReader::entry_count() const { return zip_get_num_entries(za_, 0); }

// Negative when no entry has exactly this name; with no flags the comparison is case-sensitive.
qint64 ZipReader::find(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  return zip_name_locate(za_, utf8.constData(), 0);
}

QByteArray ZipReader::read(qint64 index, const QString& name) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
    throw MorvenaError(
        fill(tr("voce {} illeggibile: {}"), {name, QString::fromUtf8(zip_strerror(za_))}));
  const QString too_big = fill(tr("la voce {} è troppo grande: l'archivio supera il limite di {} "
                                  "di dati decompressi"),
                               {name, size_text(limit_)});
  // Refuses on the declared size before inflating anything. The loop below still counts, since
  // that size may be absent or wrong.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(budget_))
    throw MorvenaError(too_big);

  std::unique_ptr<zip_file_t, FileCloser> f(
      zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0));
  if (!f)
    throw MorvenaError(
        fill(tr("voce {} illeggibile: {}"), {name, QString::fromUtf8(zip_strerror(za_))}));
  QByteArray out;
  if (st.valid & ZIP_STAT_SIZE)
    out.reserve(static_cast<qsizetype>(st.size)); // bounded by the budget just checked
  constexpr qsizetype kChunk = 1 << 16;
  char chunk[kChunk];
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), chunk, kChunk);
    if (n < 0)
      throw MorvenaError(fill(tr("voce {} danneggiata: {}"),
                              {name, QString::fromUtf8(zip_file_strerror(f.get()))}));
    if (n == 0)
      break;
    // Tested before subtracting, so the budget never drops below zero here. With 100000 left and
    // no declared size, a first chunk of 65536 leaves 34464 and a second full one throws.
    if (n > budget_)
      throw MorvenaError(too_big);
    // An entry that inflates past the size it declares lies about it: refused at once, not
    // once the whole budget has gone into it.
    if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(out.size() + n) > st.size)
      throw MorvenaError(fill(tr("la voce {} è più lunga di quanto dichiara ({})"),
                              {name, size_text(qint64(st.size))}));
    // Never given back: reading an entry twice is charged twice, and a read that fails midway
    // keeps its charge.
    budget_ -= n;
    out.append(chunk, static_cast<qsizetype>(n));
  }
  return out;
}

} // namespace ziparc
