/*
 * Turns queued jobs into images on a worker thread. The GUI thread parks a document's bytes and
 * generation under a mutex and queues a reload; the loop in `run` then opens them, and page jobs
 * are drawn when their generation matches the open document. The document and its budget stay with
 * the loop, so they need no lock.
 */
#include "core/render/render_worker.h"

#include "core/platform/log.h"

RenderWorker::RenderWorker(QObject* parent) : QObject(parent) {}

RenderWorker::~RenderWorker() { close_doc(); }

void RenderWorker::update_document(std::optional<QByteArray> bytes, int generation) {
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_bytes_ = std::move(bytes);
    pending_generation_ = generation;
  }
  // The pair is stored before the reload is queued, so the worker that takes the job finds it in
  // place.
  queue_.clear();
  queue_.put(RenderJob::reload(generation));
}

void RenderWorker::submit(RenderJob job) { queue_.put(std::move(job)); }

std::size_t RenderWorker::cancel_thumbs() { return queue_.remove_purpose(QStringLiteral("thumb")); }

void RenderWorker::stop() {
  stop_.store(true);
  queue_.put(RenderJob::quit());
}

void RenderWorker::run() {
  while (!stop_.load()) {
    const RenderJob job = queue_.take();
    if (job.purpose == QLatin1String("quit"))
      break;
    if (job.purpose == QLatin1String("reload"))
      reload_document();
    else if (doc_ && job.generation == doc_generation_)
      render_job(job);
    handled_.fetch_add(1);
  }
  close_doc();
}

void RenderWorker::reload_document() {
  std::optional<QByteArray> bytes;
  int generation = -1;
  {
    // The latest pending pair, whichever reload job brought us here.
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // Copied rather than moved: if two updates arrive close together, the second reload still
    // finds the bytes.
    bytes = pending_bytes_;
    generation = pending_generation_;
  }
  close_doc();
  if (!bytes || bytes->isEmpty())
    return;
  try {
    doc_ = get_render_doc_class().open(*bytes, {});
    doc_generation_ = generation;
    budget_ = std::make_unique<PageBudget>(*bytes);
  } catch (...) {
    // Also reached when the budget throws after the document opened, so no document is left
    // without its budget.
    doc_.reset();
    doc_generation_ = -1;
    warn(QStringLiteral("riapertura del documento nel render worker fallita"));
  }
}

void RenderWorker::render_job(const RenderJob& job) {
  QImage image;
  try {
    if (job.page_index < 0 || job.page_index >= doc_->page_count())
      return; // out of range: dropped without a log entry
    if (budget_ && budget_->past(job.page_index)) {
      warn(QStringLiteral("pagina %1 oltre il limite di decodifica: non disegnata")
               .arg(job.page_index + 1));
      return;
    }
    image = doc_->render(job.page_index, job.scale);
  } catch (...) {
    warn(QStringLiteral("render fallito (pagina %1, scala %2)").arg(job.page_index).arg(job.scale));
    return;
  }
  emit imageReady(job.key, job.generation, job.page_index, image, job.purpose);
}

void RenderWorker::close_doc() {
  budget_.reset();
  if (doc_) {
    doc_->close();
    doc_.reset();
  }
  doc_generation_ = -1;
}

#include "moc_render_worker.cpp"
