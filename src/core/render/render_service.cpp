#include "core/render/render_service.h"

#include "core/document/document.h"

#include <QThread>
#include <algorithm>

namespace {
constexpr unsigned long SHUTDOWN_WAIT_MS = 3000;
}

RenderService::RenderService(QObject* parent) : QObject(parent) {
  _worker = new RenderWorker();
  _thread = new QThread(this);
  _thread->setObjectName(QStringLiteral("render"));
  _worker->moveToThread(_thread);
  // `started` is emitted on the new thread, where the worker lives: run() is called there
  // directly and occupies the thread until stop.
  connect(_thread, &QThread::started, _worker, &RenderWorker::run);
  connect(_worker, &RenderWorker::imageReady, this, &RenderService::imageReady,
          Qt::QueuedConnection);
  _thread->start();
}

RenderService::~RenderService() {
  shutdown();
  // The worker may still be inside a long render: it must not be freed under it.
  _thread->wait();
  delete _worker;
}

void RenderService::sync_document(PdfDocument* doc) { _doc = doc; }

void RenderService::_ensure_synced() {
  if (!_doc || (_last_generation && *_last_generation == _doc->generation))
    return;
  const int generation = _doc->generation;
  std::optional<QByteArray> bytes;
  if (_doc->has_doc())
    bytes = _doc->tobytes(); // a failure leaves the worker as it was and retries next time
  _last_generation = generation;
  _worker->update_document(std::move(bytes), generation);
}

void RenderService::request_thumb(int generation, int page_index, int width_px,
                                  double page_width_pt) {
  if (_shut_down)
    return;
  _ensure_synced();
  const double scale = width_px / std::max(page_width_pt, 1.0);
  _worker->submit(RenderJob::thumb(generation, page_index, scale));
}

void RenderService::request_page(int generation, int page_index, double scale) {
  if (_shut_down)
    return;
  _ensure_synced();
  _worker->submit(RenderJob::page(generation, page_index, scale));
}

void RenderService::shutdown() {
  if (_shut_down)
    return;
  _shut_down = true;
  _worker->stop();
  _thread->quit();
  _thread->wait(SHUTDOWN_WAIT_MS);
}

#include "moc_render_service.cpp"
