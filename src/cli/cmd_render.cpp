// morvena-cli render: page images through the same renderer as the application.
#include "cli/cli.h"
#include "core/document/decode_budget.h"
#include "core/document/page_tree.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/ordered_pipeline.h"
#include "core/render/render_doc.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace {

const char* USAGE =
    "usage: morvena-cli render IN.pdf --page N [--dpi 150] [--password PW] -o OUT.png\n"
    "       morvena-cli render IN.pdf --all [--dpi 150] [--jobs N] [--password PW] -o PREFIX\n\n"
    "Renders page N (1-based), or with --all every page to PREFIX_001.png, PREFIX_002.png,\n"
    "..., with forms and annotations drawn on white, at --dpi dots per inch (default 150).\n"
    "--jobs N: threads that encode and write the images while the next pages are drawn\n"
    "(default: one per core; 1 does everything on one thread).\n"
    "Prints {\"files\": [...]} with the images written.";

void save_png(const QImage& image, const QString& path) { save_image_atomic(path, image, "PNG"); }

// The file as qpdf reads it with recovery, written again whole (unencrypted, its page tree's
// counts made true): for a file PDFium refuses but qpdf mends, as the other commands read it.
// Nothing when qpdf cannot read it either.
std::optional<QByteArray> repaired_copy(const QString& path, const QByteArray& password) {
  try {
    std::unique_ptr<QPDF> pdf = open_qpdf_file(path, QString::fromUtf8(password));
    QByteArray out;
    qpdf_guard([&] {
      mend_page_counts(*pdf);
      out = write_qpdf(*pdf);
    });
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

int run_render(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {"--page", "--dpi", "--password", "-o", "--jobs"}, {"--all"});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString out = args.required(QStringLiteral("-o"));
  const bool all = args.has(QStringLiteral("--all"));
  const bool one = args.has(QStringLiteral("--page"));
  if (all == one)
    throw cli::UsageError(QStringLiteral("give either --page N or --all"));
  const int page = args.integer(QStringLiteral("--page"), 1);
  const double dpi = args.number(QStringLiteral("--dpi"), 150.0);
  if (!(dpi > 0) || !std::isfinite(dpi) || dpi > 7200)
    throw cli::UsageError(QStringLiteral("--dpi must lie between 0 and 7200"));
  const QByteArray password = args.value(QStringLiteral("--password")).toUtf8();
  const int jobs = cli::job_count(args);

  const QString in = args.positional.first();
  // PDFium reads the file in pieces: a batch of every page holds no copy of the document.
  check_input_file(in);
  std::unique_ptr<PdfiumRenderDoc> opened;
  bool repaired = false;
  try {
    try {
      opened = std::make_unique<PdfiumRenderDoc>(PdfiumDocument::open_file(in, password));
    } catch (const PasswordError&) {
      throw;
    } catch (const MorvenaError&) {
      // A file PDFium refuses and qpdf mends (info, text and compare read it) is drawn from
      // the mended copy, as compare does; PDFium's own reason stands when qpdf fails too.
      const std::optional<QByteArray> copy = repaired_copy(in, password);
      if (!copy)
        throw;
      opened = std::make_unique<PdfiumRenderDoc>(*copy);
      repaired = true;
      std::fprintf(stderr, "%s\n",
                   qUtf8Printable(fill(::tr("{}: documento danneggiato, disegnato dalla sua "
                                            "copia riparata"),
                                       {in})));
    }
    // PDFium counts the pages by the tree's root /Count, though it finds each page by walking
    // /Kids: a tree that miscounts is drawn from a copy with the tree mended, so that the pages
    // drawn are the ones every other command finds. Looking costs a walk of the whole tree:
    // paid for every page, and for one page only when PDFium's count lacks it.
    if (!repaired && (!one || page > opened->page_count()))
      if (const auto mended = mended_page_tree_copy(in, QString::fromUtf8(password)))
        opened = std::make_unique<PdfiumRenderDoc>(*mended, password);
  } catch (const PasswordError&) {
    throw MorvenaError(password.isEmpty()
                           ? fill(::tr("{}: il file richiede una password (--password PW)"), {in})
                           : fill(::tr("{}: password errata"), {in}));
  } catch (const std::exception& e) {
    throw MorvenaError(
        QStringLiteral("%1: %2").arg(in, without_qpdf_source_name(QString::fromUtf8(e.what()))));
  }
  // PDFium takes a page's content whole: a page past the decode budget is refused.
  check_file_decode_budget(in, QString::fromUtf8(password),
                           one ? QList<int>{page - 1} : QList<int>{});
  PdfiumRenderDoc& doc = *opened;
  const int count = doc.page_count();
  const double scale = dpi / 72.0;

  QJsonArray files;
  if (one) {
    if (page < 1 || page > count)
      throw MorvenaError(cli::page_out_of_range(page, count));
    save_png(doc.render(page - 1, scale), out);
    files.append(out);
  } else {
    if (count == 0)
      throw MorvenaError(::tr("il documento non ha pagine"));
    // All pages or none: a failure removes the images already written. Pages are drawn
    // here one after the other (PDFium is one lock) while the workers encode and write the
    // ones before.
    std::mutex written_mutex;
    QStringList written;
    try {
      // Workers hold whole page images: at 300 dpi a page is tens of megabytes.
      const QSizeF first = doc.page_size(0) * scale;
      const int workers = workers_within(jobs, first.width() * first.height() * 3);
      run_ordered_pipeline<QImage, QString>(
          count, workers, [&](int i) { return doc.render(i, scale); },
          [&](int i, QImage&& image) {
            const QString path =
                QStringLiteral("%1_%2.png").arg(out).arg(i + 1, 3, 10, QLatin1Char('0'));
            check_output_is_not_input(path, {in});
            save_png(image, path);
            std::lock_guard<std::mutex> lock(written_mutex);
            written.append(path);
            return path;
          },
          [&](int, QString&& path) { files.append(path); });
    } catch (...) {
      for (const QString& path : written)
        QFile::remove(path);
      throw;
    }
  }
  doc.close();
  cli::print_json(QJsonObject{{QStringLiteral("files"), files}});
  return 0;
}

const cli::CliRegistration reg("render", "render pages to PNG images", USAGE, &run_render);

} // namespace
