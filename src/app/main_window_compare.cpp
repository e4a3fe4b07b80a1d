// "Confronta con un altro PDF…" and its companions: the working copy (without its overlays)
// compared page by page with a file chosen on disk, off the GUI thread behind a progress
// dialog that can cancel; the differences shown as red boxes in the editor, the next page
// with differences one command away, and the boxes removed on request.
#include "app/main_window.h"
#include "app/user_message.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/tools/compare.h"
#include "ui/editor/compare_boxes.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace {

// Kept as the source string and passed to ::tr at each use, so the filter follows the language in
// force at that moment.
const char* PDF_FILTER = "Documenti PDF (*.pdf)";

// Runs the comparison on a thread of its own while the GUI thread keeps a progress dialog
// up; rethrows here what the comparison threw (CompareCancelled when the user cancelled).
QVariantMap compare_with_progress(QWidget* parent, const QByteArray& own, const QString& path,
                                  const QByteArray& password) {
  // The only state both threads touch while the worker runs: it writes the two counts and reads
  // cancel, which the GUI thread sets. result and error are plain variables, so they may be read
  // only after wait().
  std::atomic<int> done{0}, total{0};
  std::atomic<bool> cancel{false};
  QVariantMap result;
  std::exception_ptr error;
  // The lambda captures this function's locals by reference, which holds because the function does
  // not return before the worker has ended.
  QThread* worker = QThread::create([&] {
    try {
      QFile file(path);
      // Reported as an error of input 1, the chosen file, with no password needed, so
      // action_compare shows the message instead of asking for a password.
      if (!file.open(QIODevice::ReadOnly))
        throw compare::CompareInputError(
            1, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString()), false);
      const compare::Input a{own, {}, ::tr("documento aperto")};
      const compare::Input b{file.readAll(), password, QFileInfo(path).fileName()};
      file.close();
      compare::Options options;
      // Called during the comparison with the pages done and their total; returning false asks it
      // to stop.
      options.progress = [&](int d, int n) {
        done = d;
        total = n;
        return !cancel.load();
      };
      result = compare::compare_pdfs(a, b, options);
    } catch (...) {
      // An exception must not leave the thread's function, as that would end the program, so it is
      // carried over to the GUI thread.
      error = std::current_exception();
    }
  });
  // A range of 0 to 0 shows a busy indicator until the first total arrives.
  QProgressDialog progress(::tr("Confronto in corso…"), ::tr("Annulla", "cancel"), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  // A comparison that ends quickly does not flash a dialog.
  progress.setMinimumDuration(400);
  // Otherwise the dialog would reset and hide itself on reaching the maximum, while the worker may
  // still be finishing.
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  // Only raises the flag. The loop below keeps running until the worker notices it at its next
  // progress call and ends.
  QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
  // Widgets may be touched from the GUI thread only, so a timer there fetches the counts instead
  // of the worker pushing them.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (progress.maximum() != total)
      progress.setMaximum(total);
    progress.setValue(done);
  });
  QEventLoop loop;
  // Connected before the start, and delivered through the GUI thread's event queue, so a worker
  // that ends before exec() still stops the loop.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  poll.start();
  loop.exec();
  // finished is emitted slightly before the thread has really ended. Waiting makes it legal to
  // delete the worker and to read result and error.
  worker->wait();
  delete worker;
  progress.reset();
  if (error)
    std::rethrow_exception(error);
  return result;
}

// Describes one differing page for the report. A page present in one document only returns early,
// as it has no percentage to show.
QString page_label(const QVariantMap& page) {
  const QString status = page.value(QStringLiteral("status")).toString();
  if (status == QLatin1String(compare::ONLY_A))
    return ::tr("solo nel documento aperto");
  if (status == QLatin1String(compare::ONLY_B))
    return ::tr("solo nell'altro documento");
  // The fraction becomes a whole percentage: 0.126 gives 12.6, rounded to "modificata (13%
  // diverso)". Anything below 0.005 shows as 0%.
  const double percent = std::round(page.value(QStringLiteral("diff_frac")).toDouble() * 100);
  return fill(::tr("modificata ({}% diverso)"), {QString::number(percent, 'f', 0)});
}

} // namespace

void MainWindow::action_compare() {
  if (!document_.is_open())
    return;
  const QString path =
      dialogs_.open_file(this, ::tr("Confronta con…"), QString(), ::tr(PDF_FILTER));
  if (path.isEmpty())
    return;
  // Taken once, before the loop, so a retry with a password compares the same bytes.
  const QByteArray own = document_.tobytes();
  QByteArray password;
  QVariantMap result;
  // Repeats only to try another password for the chosen file; success breaks out, and cancelling
  // or any other error returns before the boxes are touched.
  for (;;) {
    try {
      result = compare_with_progress(this, own, path, password);
      break;
    } catch (const compare::CompareCancelled&) {
      statusBar()->showMessage(::tr("Confronto annullato"));
      return;
    } catch (const compare::CompareInputError& e) {
      if (e.which() == 1 && e.needs_password()) {
        // The last argument tells the dialog whether a password has already been tried: false at
        // the first prompt, true once a non-empty one has failed. No value means the user gave up.
        const std::optional<QString> given =
            dialogs_.password(this, QFileInfo(path).fileName(), !password.isEmpty());
        if (!given)
          return;
        password = given->toUtf8();
        continue;
      }
      warn(QStringLiteral("confronto non riuscito"));
      QMessageBox::critical(this, ::tr("Confronto"),
                            fill(::tr("Confronto non riuscito:\n{}"), {e.message()}));
      return;
    } catch (...) {
      warn(QStringLiteral("confronto non riuscito"));
      QMessageBox::critical(
          this, ::tr("Confronto"),
          fill(::tr("Confronto non riuscito:\n{}"), {user_message(std::current_exception())}));
      return;
    }
  }

  const QVariantList pages = result.value(QStringLiteral("pages")).toList();
  const QList<int> changed = compare::changed_pages(pages);
  // Keyed by zero-based page index; pages without boxes get no entry.
  QMap<int, QList<QRectF>> boxes;
  QList<int> changed_here; // pages with differences that exist in the open document
  for (const QVariant& v : pages) {
    const QVariantMap page = v.toMap();
    const int index = page.value(QStringLiteral("page")).toInt();
    const QList<QRectF> page_boxes = compare::page_boxes(page);
    if (!page_boxes.isEmpty())
      boxes.insert(index, page_boxes);
    // The other file may be longer. With 3 pages here and 5 there, indexes 3 and 4 can be reported
    // as changed, but there is no page to go to, so they stay out of changed_here.
    if (changed.contains(index) && index < document_.page_count())
      changed_here.append(index);
  }
  compare_boxes_->set_compare_overlay(boxes, changed_here);
  if (current_view() != 1)
    show_view(1);
  // changed can have entries while changed_here is empty, so first() needs this check of its own.
  if (!changed_here.isEmpty())
    editor_goto_page(changed_here.first());

  // The count comes from changed, so it includes pages that exist only in the other file. The two
  // forms around the bar are singular and plural.
  if (changed.isEmpty())
    statusBar()->showMessage(::tr("Confronto: identici"));
  else
    statusBar()->showMessage(
        fill(::tr_n("Confronto: {} pagina con differenze|Confronto: {} pagine con differenze",
                    changed.size()),
             {QString::number(changed.size())}));
  QString text;
  if (changed.isEmpty()) {
    text = ::tr("I documenti sono identici.");
  } else {
    // The empty string becomes the blank line between the heading and the list.
    QStringList lines{::tr("Differenze trovate (evidenziate in rosso nell'editor):"), QString()};
    for (const QVariant& v : pages) {
      const QVariantMap page = v.toMap();
      const int index = page.value(QStringLiteral("page")).toInt();
      // Indexes start at 0 but users count from 1, so index 0 is shown as "Pagina 1".
      if (changed.contains(index))
        lines.append(fill(::tr("• Pagina {}: {}"), {QString::number(index + 1), page_label(page)}));
    }
    text = lines.join(QLatin1Char('\n'));
  }
  // Warnings go both to the log and to the end of the message, and are shown even when the
  // documents are identical.
  const QStringList warnings = result.value(QStringLiteral("warnings")).toStringList();
  for (const QString& w : warnings)
    warn(QStringLiteral("confronto: %1").arg(w));
  if (!warnings.isEmpty())
    text += QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n'));
  QMessageBox::information(this, ::tr("Confronto documenti"), text);
}

void MainWindow::action_next_difference() {
  if (!require_doc())
    return;
  // Starts from the editor's current page even when the organizer is on show; a negative answer
  // means there is nowhere to go.
  const int next = compare_boxes_->next_changed_page(editor_->current_index());
  if (next < 0) {
    statusBar()->showMessage(::tr("Nessuna differenza da mostrare"));
    return;
  }
  if (current_view() != 1)
    show_view(1);
  editor_goto_page(next);
}

// Needs no open document, and shows its message even if there were no boxes.
void MainWindow::action_clear_comparison() {
  compare_boxes_->clear();
  statusBar()->showMessage(::tr("Riquadri del confronto rimossi"));
}
