// Thin RAII wrappers over libzip for the project archive: an archive built in memory, and a
// reader that never trusts the sizes an archive declares.
//
// Any thread, one object per thread. Failures throw MorvenaError with a readable reason.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct zip;
struct zip_source;

namespace ziparc {

// Builds an archive in memory; entries are stored in the order they are added, each one
// compressed with Deflate. The bytes passed in are copied.
class ZipWriter {
public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  void add(const QString& name, const QByteArray& data);
  // The same, recording a Unix st_mode (file type and permission bits) for the entry.
  void add(const QString& name, const QByteArray& data, quint32 unix_mode);
  // Finishes the archive and returns its bytes. The writer is spent afterwards.
  QByteArray finish();

private:
  // Adds the entry and answers its index in the archive.
  long long add_entry(const QString& name, const QByteArray& data);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

struct EntryInfo {
  qint64 index = 0;
  QString name;          // as stored (UTF-8, or CP437 when the archive does not say)
  qint64 size = -1;      // declared uncompressed size, -1 when unknown
  quint32 unix_mode = 0; // Unix st_mode from the external attributes, 0 when not recorded
  bool link = false;     // a symbolic link (by that mode)
};

// Reads an archive file. Every read counts the bytes it actually inflates against one
// budget shared by the whole archive, so a "zip bomb" or an entry lying about its size is
// stopped at the budget instead of exhausting memory.
class ZipReader {
public:
  // Opens `path`; throws when it is missing or not a ZIP archive.
  ZipReader(const QString& path, qint64 budget);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  QList<EntryInfo> entries() const;
  // How many entries the archive's directory holds (entries() leaves out unreadable ones).
  qint64 entry_count() const;
  // Index of the entry named exactly `name`, or -1.
  qint64 find(const QString& name) const;
  // Inflates one entry, checking its CRC. Throws when the archive is damaged, when the
  // budget would be exceeded (also when the declared size alone exceeds it), or as soon as
  // the entry inflates past the size it declares.
  QByteArray read(qint64 index, const QString& name);

  qint64 remaining_budget() const { return budget_; }

private:
  zip* za_ = nullptr;
  qint64 budget_;
  qint64 limit_;
};

} // namespace ziparc
