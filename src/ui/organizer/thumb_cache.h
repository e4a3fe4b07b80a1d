// The organizer's thumbnail store: per page id the rendered page (`picture`, without
// overlays) and what the card shows (`shown`: the picture itself, shared, or the picture with
// the page's overlays painted over it), least recently used first out once the thumbnails
// together pass a budget in bytes. A long document's thumbnails would otherwise be kept for
// every page ever shown.
//
// GUI thread only (pixmaps).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <list>

struct Thumb {
  QPixmap picture;
  QPixmap shown;       // null: the card shows `picture`
  QByteArray overlays; // fingerprint of the overlays painted into `shown`
  const QPixmap& card() const { return shown.isNull() ? picture : shown; }
};

class ThumbCache {
public:
  explicit ThumbCache(qint64 budget_bytes) : budget_(budget_bytes) {}

  // The bytes a pixmap holds (width × height × depth).
  static qint64 pixmap_bytes(const QPixmap& pixmap);
  // The bytes of a thumbnail: its picture, and its shown form when that is a picture of
  // its own.
  static qint64 thumb_bytes(const Thumb& thumb);

  // The page's thumbnail or nullptr, without changing the order of use. Valid until the
  // next insert, remove, clear or set_budget.
  const Thumb* peek(const QString& id) const;
  bool contains(const QString& id) const { return index_.contains(id); }
  // Marks the page as the most recently used; nothing when it is not cached.
  void touch(const QString& id);
  // Stores (or replaces) the page's thumbnail as the most recently used, then drops the
  // least recently used others until the total is within the budget; returns the dropped
  // ids. The thumbnail just stored is never dropped by its own insertion.
  QStringList insert(const QString& id, Thumb thumb);
  void remove(const QString& id);
  void clear();
  // A new budget; thumbnails past it are dropped at once (returned as by insert).
  QStringList set_budget(qint64 bytes);

  qint64 budget() const { return budget_; }
  qint64 bytes() const { return bytes_; }
  int size() const { return static_cast<int>(index_.size()); }

private:
  struct Entry {
    QString id;
    Thumb thumb;
    qint64 bytes;
  };
  QStringList trim(const QString& keep);

  qint64 budget_;
  qint64 bytes_ = 0;
  std::list<Entry> order_; // most recently used first
  QHash<QString, std::list<Entry>::iterator> index_;
};
