/*
 * Builds the whole-order, range and multi-page operations out of the single-page virtuals
 * move_page, delete_page and rotate_page. Each checks its full argument against page_count()
 * before the first page changes, so a bad index throws with the document untouched.
 */
#include "core/document/doc_backend.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"

#include <QSet>

void check_page_order(const QList<int>& order, int page_count) {
  QList<bool> seen(page_count, false);
  bool ok = order.size() == page_count;
  // Given the right length, indices in range and without repeats must cover every page, so no
  // search for missing ones follows.
  for (int k = 0; ok && k < order.size(); ++k) {
    const int i = order.at(k);
    ok = i >= 0 && i < page_count && !seen.at(i);
    if (ok)
      seen[i] = true;
  }
  if (!ok)
    throw ArgumentError(QStringLiteral("reorder_pages: ") + tr("gli uuid non corrispondono"));
}

void DocBackend::reorder_pages(const QList<int>& order) {
  check_page_order(order, page_count());
  // current[k]: the original index of the page now at k, moved into place one by one.
  QList<int> current(order.size());
  for (int k = 0; k < current.size(); ++k)
    current[k] = k;
  for (int t = 0; t < order.size(); ++t) {
    // Positions before t are already settled, so the search starts at t. For order {2, 0, 1},
    // moving 2 to 0 leaves {2, 0, 1} and no further move is needed.
    const int s = static_cast<int>(current.indexOf(order.at(t), t));
    if (s != t) {
      move_page(s, t);
      current.move(s, t);
    }
  }
}

void DocBackend::delete_pages(int index, int count) {
  const int n = page_count();
  if (index < 0 || count < 0 || index + count > n)
    throw ArgumentError(
        fill(tr("pagine {}…{} fuori intervallo (1…{})"),
             {QString::number(index + 1), QString::number(index + count), QString::number(n)}));
  // The pages behind slide down after each deletion, so the next one to go is again at `index`.
  for (int i = 0; i < count; ++i)
    delete_page(index);
}

QList<std::pair<double, double>> DocBackend::rotate_pages(const QList<int>& indices, int degrees) {
  const int n = page_count();
  for (int i : indices)
    if (i < 0 || i >= n)
      throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                               {QString::number(i + 1), QString::number(n)}));
  QList<std::pair<double, double>> sizes;
  sizes.reserve(indices.size());
  for (int i : indices)
    sizes.append(rotate_page(i, degrees));
  return sizes;
}
