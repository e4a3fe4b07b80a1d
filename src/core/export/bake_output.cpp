#include "core/export/bake_output.h"

#include "core/platform/file_io.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/ordered_pipeline.h"
#include "core/render/render_doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

QString image_file_name(const QString& base, const QString& page_word, int index,
                        const QString& extension) {
  return base + page_word + QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0')) +
         QLatin1Char('.') + extension;
}

} // namespace

QImage render_pdf_page(const QByteArray& pdf, int index, double scale) {
  const std::unique_ptr<RenderDoc> doc = get_render_doc_class().open(pdf, {});
  QImage image = doc->render(index, scale);
  doc->close();
  return image;
}

int export_page_images(const QByteArray& pdf, const QString& folder, const QString& base,
                       const QString& format, double dpi,
                       const std::function<bool(int, int)>& progress, const QString& page_word,
                       int jobs) {
  if (!(dpi > 0) || !std::isfinite(dpi))
    throw ArgumentError(tr("risoluzione non valida"));
  const bool png = format.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0;
  const QString extension = png ? QStringLiteral("png") : QStringLiteral("jpg");
  // The base names files inside `folder`; a path in it must not lead elsewhere.
  const QString name_base = QFileInfo(base).fileName();
  const QDir dir(folder);
  // The renderer closes its document when it goes, also when a page fails.
  const std::unique_ptr<RenderDoc> doc = get_render_doc_class().open(pdf, {});
  std::mutex written_mutex;
  QStringList written;
  const int total = doc->page_count();
  int next = 0; // the page about to be drawn, as progress reports it
  try {
    // Pages are drawn here in order (PDFium is one lock) while workers encode and write the
    // ones before.
    // Workers hold whole page images: at 300 dpi a page is tens of megabytes.
    const QSizeF first = total > 0 ? doc->page_size(0) * (dpi / 72.0) : QSizeF();
    run_ordered_pipeline<QImage, bool>(
        total,
        workers_within(jobs > 0 ? jobs : default_job_count(), first.width() * first.height() * 3),
        [&](int i) {
          next = i + 1;
          return doc->render(i, dpi / 72.0);
        },
        [&](int i, QImage&& image) {
          const QString path = dir.filePath(image_file_name(name_base, page_word, i, extension));
          save_image_atomic(path, image, png ? "PNG" : "JPEG", png ? -1 : JPEG_QUALITY);
          std::lock_guard<std::mutex> lock(written_mutex);
          written.append(path);
          return true;
        },
        [](int, bool&&) {}, [&] { return progress && !progress(next, total); });
  } catch (...) {
    // A failure leaves none of this run's images: a half set would pass for the whole.
    for (const QString& path : written)
      QFile::remove(path);
    throw;
  }
  const int count = int(written.size());
  if (progress)
    progress(total, total);
  return count;
}

QString write_print_file(const QByteArray& pdf) {
  QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/morvena_stampa_XXXXXX.pdf"));
  tmp.setAutoRemove(false);
  if (!tmp.open())
    throw MorvenaError(tr("impossibile creare il file di stampa"));
  if (tmp.write(pdf) != pdf.size() || !tmp.flush()) {
    tmp.remove();
    throw MorvenaError(fill(tr("impossibile scrivere {}"), {tmp.fileName()}));
  }
  return tmp.fileName();
}
