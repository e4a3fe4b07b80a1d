/*
 * Makes ZIP archives in memory with libzip, falsifies their headers and reads entries back from
 * archives on disk. The bytes from build() can go through with_declared_size(), which edits them
 * directly because libzip itself records the true sizes. The JSON helpers supply matching
 * project.json content. Building and patching throw std::runtime_error when a checked step fails,
 * while the readers return an empty result if the archive can't be opened.
 */
#include "zip_builder.h"

#include <QFile>
#include <QtEndian>
#include <stdexcept>
#include <zip.h>

namespace ziptest {

QByteArray build(const QList<Entry>& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
  // The archive takes over one reference to the buffer and drops it in zip_close(). This second
  // one keeps the finished bytes readable afterwards and is released by zip_source_free() at the
  // end.
  zip_source_keep(buf);
  zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
  if (!za)
    throw std::runtime_error("zip_open_from_source");
  // libzip does not copy the data of a buffer source and reads it only in zip_close(), so the
  // contents are held here until then.
  QList<QByteArray> kept;
  for (const Entry& e : entries) {
    const QByteArray name = e.name.toUtf8();
    if (e.directory) {
      QByteArray n = name;
      if (n.endsWith('/'))
        n.chop(1);
      if (zip_dir_add(za, n.constData(), ZIP_FL_ENC_UTF_8) < 0)
        throw std::runtime_error(zip_strerror(za));
      continue;
    }
    kept.append(e.data);
    zip_source_t* s = zip_source_buffer(za, kept.constLast().constData(),
                                        zip_uint64_t(kept.constLast().size()), 0);
    const zip_int64_t idx = zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8);
    if (idx < 0)
      throw std::runtime_error(zip_strerror(za));
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(za) != 0)
    throw std::runtime_error("zip_close");
  zip_stat_t st;
  zip_source_stat(buf, &st);
  QByteArray out(qsizetype(st.size), Qt::Uninitialized);
  zip_source_open(buf);
  zip_source_read(buf, out.data(), st.size);
  zip_source_close(buf);
  zip_source_free(buf);
  return out;
}

QByteArray with_declared_size(QByteArray zip, const QString& name, quint32 size) {
  const QByteArray n = name.toUtf8();
  int patched = 0;
  // Local headers: signature PK\3\4, name length at 26, name at 30, size at 22.
  // Central headers: signature PK\1\2, name length at 28, name at 46, size at 24.
  for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
    const bool local = zip.mid(i, 4) == QByteArray("PK\x03\x04", 4);
    const bool central = zip.mid(i, 4) == QByteArray("PK\x01\x02", 4);
    if (!local && !central)
      continue;
    const qsizetype len_at = local ? 26 : 28, name_at = local ? 30 : 46, size_at = local ? 22 : 24;
    const quint16 len = qFromLittleEndian<quint16>(zip.constData() + i + len_at);
    if (zip.mid(i + name_at, len) != n)
      continue;
    qToLittleEndian<quint32>(size, zip.data() + i + size_at);
    ++patched;
  }
  // One entry has one local and one central header. A missing name gives 0 matches and a name used
  // twice gives 4; both throw.
  if (patched != 2)
    throw std::runtime_error("entry headers not found");
  return zip;
}

QList<Listed> list(const QString& path) {
  QList<Listed> out;
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!za)
    return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    out.append({QString::fromUtf8(st.name), int(st.comp_method)});
  }
  // Closes the archive without writing anything back.
  zip_discard(za);
  return out;
}

QByteArray entry(const QString& path, const QString& name) {
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!za)
    return {};
  QByteArray out;
  zip_stat_t st;
  if (zip_stat(za, name.toUtf8().constData(), 0, &st) == 0) {
    zip_file_t* f = zip_fopen(za, name.toUtf8().constData(), 0);
    out.resize(qsizetype(st.size));
    zip_fread(f, out.data(), st.size);
    zip_fclose(f);
  }
  zip_discard(za);
  return out;
}

QByteArray project_json_for(int count) {
  QByteArray pages;
  // The comma goes before each page but the first: a count of 2 gives p0,p1 and 0 gives an empty
  // array.
  for (int i = 0; i < count; ++i)
    pages += (i ? "," : "") + QByteArray(R"({"id":"p)") + QByteArray::number(i) +
             R"(","width":100,"height":200})";
  return R"({"schema":1,"pages":[)" + pages + "]}";
}

QByteArray project_json_using(const QStringList& assets) {
  QByteArray records;
  for (const QString& a : assets)
    records += (records.isEmpty() ? "" : ",") + QByteArray(R"({"type":"image","asset":")") +
               a.toUtf8().replace("\\", "\\\\") + R"(","rect":[0,0,10,10]})";
  return R"({"schema":1,"pages":[{"id":"p0","width":100,"height":200}],"overlays":{"p0":[)" +
         records + "]}}";
}

} // namespace ziptest
