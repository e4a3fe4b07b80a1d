// A process-wide store of results that are costly to make and asked for again and again
// (the shape of a word, the layout of a text box). Bounded: once it holds `limit` entries it
// starts afresh, which keeps the memory small without bookkeeping on every lookup.
//
// Any thread: lookups and insertions are serialized; `make` runs outside the lock, so two
// threads may make the same value once each.
#pragma once

#include <QHash>
#include <mutex>

template <class Key, class Value> class BoundedStore {
public:
  explicit BoundedStore(qsizetype limit) : limit_(limit) {}

  // The value kept for `key`, else make() kept and returned. What make() throws propagates
  // and nothing is kept.
  template <class Make> Value get(const Key& key, Make&& make) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = values_.constFind(key);
      if (it != values_.constEnd())
        return it.value();
    }
    Value value = make();
    std::lock_guard<std::mutex> lock(mutex_);
    if (values_.size() >= limit_)
      values_.clear();
    values_.insert(key, value);
    return value;
  }

private:
  const qsizetype limit_;
  std::mutex mutex_;
  QHash<Key, Value> values_;
};
