#include "support/gui/gui_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace guitest {

void answer_next_modal(std::function<void(QWidget*)> answer, int timeout_ms) {
  auto timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(20);
  // A modal widget already showing when the answer is armed (the dialog under test itself)
  // is not the one the answer is meant for: only a newer one is answered.
  const QPointer<QWidget> already = QApplication::activeModalWidget();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, answer, timeout_ms, already] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != already) {
      timer->stop();
      timer->deleteLater();
      answer(w);
    } else if (clock->elapsed() > timeout_ms) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

SeenBox& seen_box() {
  static SeenBox box;
  return box;
}

void close_message_box(QWidget* w) {
  if (auto* box = qobject_cast<QMessageBox*>(w)) {
    seen_box().title = box->windowTitle();
    seen_box().text = box->text();
    seen_box().count += 1;
  }
  if (auto* dlg = qobject_cast<QDialog*>(w))
    dlg->accept();
  else
    w->close();
}

} // namespace guitest
