/*
 * Compares the open document with a PDF the user picks, then leaves the differences marked in the
 * editor and summed up in a message box. The comparison runs on a worker thread while a local
 * event loop keeps the progress dialog alive, and its result or exception comes back to the GUI
 * thread before anything else proceeds. The page maps in that result feed both the box overlay and
 * the text of the report. The overlay outlives the action: later steps through the differences
 * read it, and it is emptied on request or when the document is replaced.
 */
#include "app/features/compare/compare_controller.h"

#include "app/user_message.h"
#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "core/platform/log.h"
#include "core/tools/compare.h"
#include "ui/editor/compare_boxes.h"
#include "ui/editor/editor.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace {

// Runs the comparison on a thread of its own while the GUI thread keeps a progress dialog
// up; rethrows here what the comparison threw (CompareCancelled when the user cancelled).
QVariantMap compare_with_progress(QWidget* parent, const QByteArray& own, const QString& path,
                                  const QByteArray& password) {
  // These locals are captured by reference in the worker, so the function must not return before
  // the thread has ended. The atomics are used while both threads run; `result` and `error` are
  // read only after the wait.
  std::atomic<int> done{0}, total{0};
  std::atomic<bool> cancel{false};
  QVariantMap result;
  std::exception_ptr error;
  QThread* worker = QThread::create([&] {
    try {
      QFile file(path);
      // Input 1 is the picked file. The false marks this as no password problem, so the caller
      // shows an error instead of asking for a password.
      if (!file.open(QIODevice::ReadOnly))
        throw compare::CompareInputError(
            1, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString()), false);
      const compare::Input a{own, {}, ::tr("documento aperto")};
      const compare::Input b{file.readAll(), password, QFileInfo(path).fileName()};
      file.close();
      compare::Options options;
      // Called during the comparison, so it touches no widget: it stores the counts for the timer
      // below and returns false once cancelling has been requested.
      options.progress = [&](int d, int n) {
        done = d;
        total = n;
        return !cancel.load();
      };
      result = compare::compare_pdfs(a, b, options);
    } catch (...) {
      // An exception leaving the thread's function would end the process, so it is kept here and
      // rethrown on the calling thread.
      error = std::current_exception();
    }
  });
  // A 0 to 0 range shows a busy indicator until the first total is known.
  QProgressDialog progress(::tr("Confronto in corso…"), ::tr("Annulla", "cancel"), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(400);
  // Without these two, reaching the maximum would reset and hide the dialog while the worker may
  // still be finishing.
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  // Cancelling only raises the flag; the loop below still runs until the worker has ended.
  QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (progress.maximum() != total)
      progress.setMaximum(total);
    progress.setValue(done);
  });
  QEventLoop loop;
  // Connected before the start so the signal cannot be missed. The quit is queued to this thread,
  // so even a worker that ends at once stops the loop after it has begun.
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  poll.start();
  loop.exec();
  // `finished` is emitted just before the thread really ends, and destroying a running QThread is
  // fatal.
  worker->wait();
  delete worker;
  progress.reset();
  if (error)
    std::rethrow_exception(error);
  return result;
}

QString page_label(const QVariantMap& page) {
  const QString status = page.value(QStringLiteral("status")).toString();
  if (status == QLatin1String(compare::ONLY_A))
    return ::tr("solo nel documento aperto");
  if (status == QLatin1String(compare::ONLY_B))
    return ::tr("solo nell'altro documento");
  // A fraction of 0.126 becomes 12.6 and is shown as 13%.
  const double percent = std::round(page.value(QStringLiteral("diff_frac")).toDouble() * 100);
  return fill(::tr("modificata ({}% diverso)"), {QString::number(percent, 'f', 0)});
}

} // namespace

CompareController::CompareController(DocumentHost& host, QObject* parent)
    : Controller(host, parent) {
  // Owned by the editor; draws the comparison boxes.
  boxes_ = new CompareBoxes(&host.editor());
  actions_.compare = command(
      "Confronta con un altro PDF…", {}, {}, {}, [this] { action_compare(); }, true);
  actions_.next_difference = command(
      "Differenza successiva del confronto", {}, QKeySequence("F8"), {},
      [this] { action_next_difference(); }, true);
  actions_.clear_comparison = command(
      "Rimuovi i riquadri del confronto", {}, {}, {}, [this] { action_clear_comparison(); }, true);
}

QList<MenuEntry> CompareController::menu_entries() const {
  return {{MenuId::Tools, 20, 2, actions_.compare},
          {MenuId::Tools, 20, 3, actions_.next_difference},
          {MenuId::Tools, 20, 4, actions_.clear_comparison}};
}

// The boxes are keyed by page index, which means nothing in another document.
void CompareController::document_replaced() { boxes_->clear(); }

void CompareController::action_compare() {
  if (!host().document().is_open())
    return;
  const QString path = dialogs_.open_file(host().window_widget(), ::tr("Confronta con…"), QString(),
                                          ::tr(PDF_FILTER));
  if (path.isEmpty())
    return;
  // Taken once, before the loop, so each password attempt compares the same bytes and the worker
  // never reads the live document.
  const QByteArray own = host().document().tobytes();
  QByteArray password;
  QVariantMap result;
  // Only a request for the other file's password repeats the loop; success breaks out and the
  // remaining outcomes return.
  for (;;) {
    try {
      result = compare_with_progress(host().window_widget(), own, path, password);
      break;
    } catch (const compare::CompareCancelled&) {
      host().show_status(::tr("Confronto annullato"));
      return;
    } catch (const compare::CompareInputError& e) {
      if (e.which() == 1 && e.needs_password()) {
        // The last argument is false on the first request and true once a non-empty password has
        // been refused.
        const std::optional<QString> given = dialogs_.password(
            host().window_widget(), QFileInfo(path).fileName(), !password.isEmpty());
        if (!given)
          return;
        password = given->toUtf8();
        continue;
      }
      warn(QStringLiteral("confronto non riuscito"));
      QMessageBox::critical(host().window_widget(), ::tr("Confronto"),
                            fill(::tr("Confronto non riuscito:\n{}"), {e.message()}));
      return;
    } catch (...) {
      warn(QStringLiteral("confronto non riuscito"));
      QMessageBox::critical(
          host().window_widget(), ::tr("Confronto"),
          fill(::tr("Confronto non riuscito:\n{}"), {user_message(std::current_exception())}));
      return;
    }
  }

  const QVariantList pages = result.value(QStringLiteral("pages")).toList();
  const QList<int> changed = compare::changed_pages(pages);
  QMap<int, QList<QRectF>> boxes;
  QList<int> changed_here; // pages with differences that exist in the open document
  for (const QVariant& v : pages) {
    const QVariantMap page = v.toMap();
    const int index = page.value(QStringLiteral("page")).toInt();
    const QList<QRectF> page_boxes = compare::page_boxes(page);
    if (!page_boxes.isEmpty())
      boxes.insert(index, page_boxes);
    // With 3 pages open, a changed index 4 cannot be visited, so it is left out here but still
    // counted and listed in the report.
    if (changed.contains(index) && index < host().document().page_count())
      changed_here.append(index);
  }
  boxes_->set_compare_overlay(boxes, changed_here);
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  // Can be empty even when differences exist, if they all lie past the open document's last page.
  if (!changed_here.isEmpty())
    host().editor().goto_page(changed_here.first());

  if (changed.isEmpty())
    host().show_status(::tr("Confronto: identici"));
  else
    host().show_status(
        fill(::tr_n("Confronto: {} pagina con differenze|Confronto: {} pagine con differenze",
                    changed.size()),
             {QString::number(changed.size())}));
  // The box stays on the screen however many pages changed: the first ones are listed, all of
  // them in the box's details (a scrolling list).
  constexpr int kListed = 20;
  QString text, details;
  if (changed.isEmpty()) {
    text = ::tr("I documenti sono identici.");
  } else {
    QStringList lines;
    for (const QVariant& v : pages) {
      const QVariantMap page = v.toMap();
      const int index = page.value(QStringLiteral("page")).toInt();
      if (changed.contains(index))
        lines.append(fill(::tr("• Pagina {}: {}"), {QString::number(index + 1), page_label(page)}));
    }
    QStringList shown{::tr("Differenze trovate (evidenziate in rosso nell'editor):"), QString()};
    shown += lines.mid(0, kListed);
    // With 23 changed pages, 20 are listed, the extra line says 3 more and the details hold all
    // 23. With exactly 20, `details` stays empty and the box gets no details section.
    if (lines.size() > kListed) {
      const int more = int(lines.size()) - kListed;
      shown.append(fill(::tr_n("• … e {} altra pagina con differenze (elenco completo nei "
                               "dettagli)|• … e altre {} pagine con differenze (elenco completo "
                               "nei dettagli)",
                               more),
                        {QString::number(more)}));
      details = lines.join(QLatin1Char('\n'));
    }
    text = shown.join(QLatin1Char('\n'));
  }
  const QStringList warnings = result.value(QStringLiteral("warnings")).toStringList();
  for (const QString& w : warnings)
    warn(QStringLiteral("confronto: %1").arg(w));
  if (!warnings.isEmpty())
    text += QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n'));
  QMessageBox box(QMessageBox::Information, ::tr("Confronto documenti"), text, QMessageBox::Ok,
                  host().window_widget());
  if (!details.isEmpty())
    box.setDetailedText(details);
  box.exec();
}

void CompareController::action_next_difference() {
  if (!host().require_doc())
    return;
  const int next = boxes_->next_changed_page(host().editor().current_index());
  // A negative index means there is no page to go to.
  if (next < 0) {
    host().show_status(::tr("Nessuna differenza da mostrare"));
    return;
  }
  if (host().current_view() != DocumentHost::kEditor)
    host().show_view(DocumentHost::kEditor);
  host().editor().goto_page(next);
}

void CompareController::action_clear_comparison() {
  boxes_->clear();
  host().show_status(::tr("Riquadri del confronto rimossi"));
}
