#include "support/gui/gui_helpers.h"

#include <QTest>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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

void choose_file(QWidget* file_dialog, const QString& path, int timeout_ms) {
  auto* fd = qobject_cast<QFileDialog*>(file_dialog);
  if (!fd) {
    if (auto* dlg = qobject_cast<QDialog*>(file_dialog))
      dlg->reject();
    return;
  }
  const QPointer<QFileDialog> dialog = fd;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [dialog, path, clock, timeout_ms, attempt] {
    if (!dialog || !dialog->isVisible())
      return;
    if (clock->elapsed() > timeout_ms) {
      dialog->reject();
      return;
    }
    // selectFile leaves the file-name line alone while that line has the keyboard focus,
    // which it gets once the dialog is shown: then the name is typed into it, as a user
    // would.
    const QFileInfo info(path);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
    if (dialog->selectedFiles().value(0) != info.absoluteFilePath())
      if (auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        line->setText(info.fileName());
    static_cast<QDialog*>(dialog.data())->accept(); // QFileDialog::accept is protected
    if (dialog && dialog->isVisible())
      QTimer::singleShot(20, dialog, [attempt] { (*attempt)(); });
  };
  (*attempt)();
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

void double_click(QWidget* w, QPoint pos) {
  QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

} // namespace guitest
