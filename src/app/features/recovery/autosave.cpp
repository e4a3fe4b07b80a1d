/*
 * Decides when a snapshot is taken and hands it to the recovery session. The timer and the change
 * counter both end in save_now, which asks capture_ for the state and reuses the serialized PDF
 * while the document's generation stays the same.
 */
#include "app/features/recovery/autosave.h"

#include "core/platform/log.h"

Autosave::Autosave(std::function<std::optional<State>()> capture, QObject* parent)
    : QObject(parent), capture_(std::move(capture)) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &Autosave::save_now);
  timer_.start();
}

void Autosave::note_change() {
  // Changes made while a write waits are counted but queue no second one; save_now then starts
  // again from 0.
  if (++changes_ < kChangesPerWrite || write_scheduled_)
    return;
  // Not inside the push or undo that counted: the model may be half way through it.
  write_scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    write_scheduled_ = false;
    save_now();
  });
}

void Autosave::save_now() {
  changes_ = 0;
  try {
    const std::optional<State> state = capture_();
    if (!state || !state->doc)
      return;
    const int generation = state->doc->generation();
    // Bytes of an older generation must not reach the snapshot.
    if (cached_generation_ != generation)
      cached_pdf_.reset();
    ProjectSnapshot snapshot = snapshot_project(*state->doc, state->assets, cached_pdf_);
    cached_pdf_ = snapshot.pdf;
    cached_generation_ = generation;
    session_.submit(std::move(snapshot), state->name, state->source);
  } catch (...) {
    warn(QStringLiteral("Salvataggio automatico non riuscito"));
  }
}

void Autosave::work_clean() {
  changes_ = 0;
  if (session_.active())
    session_.discard();
}

void Autosave::document_replaced() {
  cached_pdf_.reset();
  cached_generation_ = -1;
}
