// What the organizer's tests (and the organizer benchmark, which drives the real widget the
// same way) reach inside the view and its grid: the child widgets to click on and look at,
// the render service the view was built on, and the grid's drag runner.
#pragma once

#include "ui/organizer/organizer.h"
#include "ui/organizer/page_list.h"

#include <QDrag>
#include <QLabel>
#include <functional>
#include <utility>

struct OrganizerViewTestAccess {
  // The grid of page cards.
  static PageList* page_list(const OrganizerView& view) { return view.list_; }
  // The label shown instead of the grid while no document is open.
  static QLabel* hint(const OrganizerView& view) { return view.hint_; }
  // The service given to the render-service constructor; null for the other one.
  static RenderService* render_service(const OrganizerView& view) { return view.render_service_; }
};

struct PageListTestAccess {
  // Installs the runner that plays the platform's part in each drag (an empty function goes
  // back to QDrag::exec).
  static void set_drag_runner(PageList& list, std::function<Qt::DropAction(QDrag*)> runner) {
    list.drag_runner_ = std::move(runner);
  }
};
