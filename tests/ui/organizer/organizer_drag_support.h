// Test support for the organizer's drag: a drag runner that plays the platform's part
// (the offscreen platform ends every QDrag at once), delivering real drag events to the
// grid's viewport at positions computed while the drag is under way.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>

class PageList;
class QListWidgetItem;

namespace orgtest {

// A point of the drag path; evaluated when the drag reaches it, so it sees the grid as it
// is then (dragged cards out, placeholder in).
using Where = std::function<QPoint()>;

enum class DragEnd { Drop, Cancel, LeaveThenCancel };

struct DragPlan {
  QList<Where> path; // the first point is the entry, then one move per point
  DragEnd end = DragEnd::Drop;
  // Filled while the drag runs.
  int runs = 0;
  QList<QString> order_during; // grid ids (with "*" for the slot) after the last move
  QPixmap* picture = nullptr;  // when set, receives the drag picture
};

// Installs a runner on the grid that follows `plan` (which must outlive the drag).
void install_runner(PageList* list, DragPlan* plan);

// Viewport point left (dx < 0) or right (dx > 0) of the centre of the card showing page id.
QPoint beside(PageList* list, const QString& page_id, int dx);
// The centre of the card in `row`.
QPoint centre_of_row(PageList* list, int row);

// A real press on the card of `row`, a real move past the drag distance (which starts the
// drag and runs the plan), as a user would do it. `mods` are held at the press.
void drag_row(PageList* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier);

} // namespace orgtest
