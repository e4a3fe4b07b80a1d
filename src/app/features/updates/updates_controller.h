// Automatic updates from the window's side: with an update address, the check and download
// run on a background thread 3000 ms after start, a staged update is announced in the status
// bar, and it is installed when the application quits.
#pragma once

#include "app/shell/feature_controller.h"

#include <memory>

class QThread;
class QTimer;
struct UpdateProgress;

class UpdatesController : public FeatureController {
  Q_OBJECT
public:
  // Schedules the check when an update address is set.
  UpdatesController(DocumentHost& host, QObject* parent);
  // Stops a check still running (briefly waiting for it).
  ~UpdatesController() override;

  // The single shot 3000 ms after start (when scheduled), and the 2000 ms poll (once started).
  QTimer* start_timer() const { return start_; }
  QTimer* poll_timer() const { return poll_; }

private:
  // Starts the background thread and the poll.
  void start_check();
  // Shows the notice once a version has been staged; stops after it, or silently once the
  // thread has ended without one.
  void poll();
  // Asks a background check still running to stop and waits for it briefly.
  void stop_check();

  // Shared with the update thread, which records the staged folder and then the version.
  std::shared_ptr<UpdateProgress> progress_;
  QThread* thread_ = nullptr; // not owned by a parent: it may outlive the window
  QTimer* start_ = nullptr;
  QTimer* poll_ = nullptr;
};
