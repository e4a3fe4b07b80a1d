/*
 * Keeps thumbnails in a list ordered by last use, with a hash from page id to list position and a
 * running byte total. Insertion, removal and trimming must change all three together, or the
 * budget is checked against a wrong total.
 */
#include "ui/organizer/thumb_cache.h"

#include <algorithm>
#include <utility>

qint64 ThumbCache::pixmap_bytes(const QPixmap& pixmap) {
  // Widening before multiplying keeps the product in 64 bits. At depth 32, 150 x 195 pixels give
  // 117000 bytes.
  return static_cast<qint64>(pixmap.width()) * pixmap.height() * std::max(pixmap.depth(), 1) / 8;
}

qint64 ThumbCache::thumb_bytes(const Thumb& thumb) {
  qint64 n = pixmap_bytes(thumb.picture);
  // Equal cache keys mean shared pixels, which are counted once.
  if (!thumb.shown.isNull() && thumb.shown.cacheKey() != thumb.picture.cacheKey())
    n += pixmap_bytes(thumb.shown);
  return n;
}

const Thumb* ThumbCache::peek(const QString& id) const {
  const auto it = index_.constFind(id);
  return it == index_.constEnd() ? nullptr : &(*it)->thumb;
}

void ThumbCache::touch(const QString& id) {
  const auto it = index_.constFind(id);
  // Splicing relinks the node without copying it, so the iterators held in the index stay valid.
  if (it != index_.constEnd())
    order_.splice(order_.begin(), order_, *it);
}

QStringList ThumbCache::insert(const QString& id, Thumb thumb) {
  remove(id);
  const qint64 size = thumb_bytes(thumb);
  order_.push_front(Entry{id, std::move(thumb), size});
  index_.insert(id, order_.begin());
  bytes_ += size;
  return trim(id);
}

void ThumbCache::remove(const QString& id) {
  const auto it = index_.find(id);
  if (it == index_.end())
    return;
  bytes_ -= (*it)->bytes;
  order_.erase(*it);
  index_.erase(it);
}

void ThumbCache::clear() {
  order_.clear();
  index_.clear();
  bytes_ = 0;
}

QStringList ThumbCache::set_budget(qint64 bytes) {
  budget_ = bytes;
  return trim({});
}

QStringList ThumbCache::trim(const QString& keep) {
  QStringList dropped;
  // The kept entry was just put in front, so it reaches the back only when alone; it then stays
  // even if over budget.
  while (bytes_ > budget_ && !order_.empty() && order_.back().id != keep) {
    dropped.append(order_.back().id);
    bytes_ -= order_.back().bytes;
    index_.remove(order_.back().id);
    order_.pop_back();
  }
  return dropped;
}
