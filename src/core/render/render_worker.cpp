#include "core/render/render_worker.h"

#include "core/platform/log.h"

RenderWorker::RenderWorker(QObject* parent) : QObject(parent) {}

RenderWorker::~RenderWorker() { _close_doc(); }

void RenderWorker::update_document(std::optional<QByteArray> bytes, int generation) {
  {
    std::lock_guard<std::mutex> lock(_pending_mutex);
    _pending_bytes = std::move(bytes);
    _pending_generation = generation;
  }
  _queue.clear();
  _queue.put(RenderJob::reload(generation));
}

void RenderWorker::submit(RenderJob job) { _queue.put(std::move(job)); }

void RenderWorker::stop() {
  _stop.store(true);
  _queue.put(RenderJob::quit());
}

void RenderWorker::run() {
  while (!_stop.load()) {
    const RenderJob job = _queue.take();
    if (job.purpose == QLatin1String("quit"))
      break;
    if (job.purpose == QLatin1String("reload"))
      _reload();
    else if (_doc && job.generation == _doc_generation)
      _render(job);
    _handled.fetch_add(1);
  }
  _close_doc();
}

void RenderWorker::_reload() {
  std::optional<QByteArray> bytes;
  int generation = -1;
  {
    // The latest pending pair, whichever reload job brought us here.
    std::lock_guard<std::mutex> lock(_pending_mutex);
    bytes = _pending_bytes;
    generation = _pending_generation;
  }
  _close_doc();
  if (!bytes || bytes->isEmpty())
    return;
  try {
    _doc = get_render_doc_class().open(*bytes, {});
    _doc_generation = generation;
  } catch (...) {
    _doc.reset();
    _doc_generation = -1;
    warn(QStringLiteral("riapertura del documento nel render worker fallita"));
  }
}

void RenderWorker::_render(const RenderJob& job) {
  QImage image;
  try {
    if (job.page_index < 0 || job.page_index >= _doc->page_count())
      return; // out of range: dropped without a log entry
    image = _doc->render(job.page_index, job.scale);
  } catch (...) {
    warn(QStringLiteral("render fallito (pagina %1, scala %2)").arg(job.page_index).arg(job.scale));
    return;
  }
  emit imageReady(job.key, job.generation, job.page_index, image, job.purpose);
}

void RenderWorker::_close_doc() {
  if (_doc) {
    _doc->close();
    _doc.reset();
  }
  _doc_generation = -1;
}

#include "moc_render_worker.cpp"
