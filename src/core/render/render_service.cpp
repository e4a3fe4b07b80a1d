#include "core/render/render_service.h"

#include "core/document/document.h"

#include <QThread>
#include <algorithm>

namespace {
constexpr unsigned long SHUTDOWN_WAIT_MS = 3000;
}

RenderService::RenderService(QObject* parent) : QObject(parent) {
  worker_ = new RenderWorker();
  thread_ = new QThread(this);
  thread_->setObjectName(QStringLiteral("render"));
  worker_->moveToThread(thread_);
  // `started` is emitted on the new thread, where the worker lives: run() is called there
  // directly and occupies the thread until stop.
  connect(thread_, &QThread::started, worker_, &RenderWorker::run);
  connect(worker_, &RenderWorker::imageReady, this, &RenderService::imageReady,
          Qt::QueuedConnection);
  thread_->start();
}

RenderService::~RenderService() {
  shutdown();
  // The worker may still be inside a long render: it must not be freed under it.
  thread_->wait();
  delete worker_;
}

void RenderService::sync_document(PdfDocument* doc) { doc_ = doc; }

void RenderService::ensure_synced() {
  if (!doc_ || (last_generation_ && *last_generation_ == doc_->generation()))
    return;
  const int generation = doc_->generation();
  std::optional<QByteArray> bytes;
  if (doc_->has_doc())
    bytes = doc_->tobytes(); // a failure leaves the worker as it was and retries next time
  last_generation_ = generation;
  worker_->update_document(std::move(bytes), generation);
}

void RenderService::request_thumb(int generation, int page_index, int width_px,
                                  double page_width_pt) {
  if (shut_down_)
    return;
  ensure_synced();
  const double scale = width_px / std::max(page_width_pt, 1.0);
  worker_->submit(RenderJob::thumb(generation, page_index, scale));
}

void RenderService::cancel_thumbs() {
  if (!shut_down_)
    worker_->cancel_thumbs();
}

void RenderService::request_page(int generation, int page_index, double scale) {
  if (shut_down_)
    return;
  ensure_synced();
  worker_->submit(RenderJob::page(generation, page_index, scale));
}

void RenderService::shutdown() {
  if (shut_down_)
    return;
  shut_down_ = true;
  worker_->stop();
  thread_->quit();
  thread_->wait(SHUTDOWN_WAIT_MS);
}

#include "moc_render_service.cpp"
