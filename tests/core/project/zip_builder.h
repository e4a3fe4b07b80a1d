// Archives built byte for byte by the tests, hostile ones included: any entry name, any
// content, stored or deflated, and declared sizes that lie.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ziptest {

struct Entry {
  QString name;
  QByteArray data;
  bool directory = false; // a folder entry (name should end with "/")
};

// A ZIP with these entries in order, all deflated (folders stored empty).
QByteArray build(const QList<Entry>& entries);

// Rewrites the declared uncompressed size of the entry `name` in both its local header and
// the central directory (the CRC stays that of the real content).
QByteArray with_declared_size(QByteArray zip, const QString& name, quint32 size);

// The entry names of an archive in order, with their compression methods.
struct Listed {
  QString name;
  int method = -1;
};
QList<Listed> list(const QString& path);
// The bytes of one entry of an archive file (empty when it is missing).
QByteArray entry(const QString& path, const QString& name);

// A minimal valid project.json for `count` pages of 100 x 200 with ids p0, p1, ….
QByteArray project_json_for(int count);
// project.json of one page whose overlays are image records naming `assets` (so that a load
// reads them: assets no record names stay in the archive).
QByteArray project_json_using(const QStringList& assets);

} // namespace ziptest
