// Work over the parts of a page range done at once by forked copies of this process, for work
// that must hold one process-wide lock for its whole run (PDFium reads one page at a time per
// process): each copy does its part and sends its result back through a pipe, while this
// process does the first part. On Windows every part runs here, one after the other.
//
// Call with `lock` held by this thread, so that no other thread is inside what it guards when
// the copies are made. In a copy (one thread: the caller's) the lock is made anew and taken
// before `work` runs; there `work` may use only what this thread set up: no other thread, no
// event loop, no files, no window system. A copy that fails (throws, dies, or sends nothing
// for a minute) has its part run again here, so whatever `work` throws reaches the caller
// from this process, as without copies. The copies are gone when this returns or throws.
#pragma once

#include <QByteArray>

#include <functional>
#include <mutex>
#include <vector>

namespace forked_parts {

// `work(first, last)` over `parts` consecutive parts of first … last (inclusive; at most one
// part per item); the results in part order.
std::vector<QByteArray> run(int first, int last, int parts, std::recursive_mutex& lock,
                            const std::function<QByteArray(int first, int last)>& work);

// How many parts suit `items` items when one part should hold at least `per_part` of them:
// bounded by the cores and by `most`.
int auto_parts(int items, int per_part, int most);

} // namespace forked_parts
