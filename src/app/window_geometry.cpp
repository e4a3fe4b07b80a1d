/*
 * Fits rectangles into a screen's area less the frame allowance; both public functions end in
 * fit_inside(), which shrinks first and then moves.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace {

// The client area that fits `screen` once the frame allowance is around it.
QRect client_room(const QRect& screen) { return screen.marginsRemoved(WINDOW_FRAME_ALLOWANCE); }

// `r` shrunk to `room`'s size and moved inside it.
QRect fit_inside(QRect r, const QRect& room) {
  r.setWidth(std::min(r.width(), room.width()));
  r.setHeight(std::min(r.height(), room.height()));
  // Shrinking first keeps the upper bound from falling below the lower one, as std::clamp
  // requires.
  const int x = std::clamp(r.x(), room.left(), room.left() + room.width() - r.width());
  const int y = std::clamp(r.y(), room.top(), room.top() + room.height() - r.height());
  r.moveTo(x, y);
  return r;
}

long long area(const QRect& r) { return r.isEmpty() ? 0 : 1LL * r.width() * r.height(); }

} // namespace

QRect first_start_geometry(const QRect& available) {
  const QRect room = client_room(available);
  // On a 1280 × 720 screen the room is 1264 × 680, and the preferred 1280 × 860 shrinks to exactly
  // that.
  QRect r(QPoint(0, 0), PREFERRED_WINDOW_SIZE.boundedTo(room.size()));
  r.moveCenter(room.center());
  return fit_inside(r, room);
}

QRect clamp_to_screens(const QRect& stored, const QList<QRect>& screens, const QRect& primary) {
  if (screens.isEmpty() || stored.isEmpty())
    return stored;
  QRect best = primary;
  long long best_area = 0;
  for (const QRect& s : screens) {
    const long long shared = area(s.intersected(stored.marginsAdded(WINDOW_FRAME_ALLOWANCE)));
    // The strict comparison keeps the earlier screen on a tie, and primary when nothing overlaps.
    if (shared > best_area) {
      best_area = shared;
      best = s;
    }
  }
  return fit_inside(stored, client_room(best));
}
