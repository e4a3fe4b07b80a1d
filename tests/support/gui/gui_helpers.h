// Helpers for GUI tests: answering modal dialogs that a tested action opens.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace guitest {

// Arranges that the next modal widget to appear (not one already showing when this is
// called) is passed to `answer` (which should close
// it, e.g. by clicking a button); polls every 20 ms for at most `timeout_ms`, which is
// generous because a loaded machine builds dialogs slowly.
void answer_next_modal(std::function<void(QWidget*)> answer, int timeout_ms = 60000);

// Answers a file dialog with `path`: selects it and accepts. A file dialog that is still
// reading its folder may drop the selection, so this retries every 20 ms until the dialog
// closes, and rejects it after `timeout_ms` so that a test fails instead of hanging.
void choose_file(QWidget* file_dialog, const QString& path, int timeout_ms = 10000);

// Title and text of the last message box closed by close_message_box().
struct SeenBox {
  QString title;
  QString text;
  int count = 0;
};
SeenBox& seen_box();
// An answer for answer_next_modal: records a QMessageBox's title and text, then accepts it.
void close_message_box(QWidget* w);

// A left double click at `pos` of `w`, ending with the button's release as a real one does.
// QTest::mouseDClick alone leaves QTest counting the button as held, so every later move of
// the process (other tests' hovers) would be sent as a drag.
void double_click(QWidget* w, QPoint pos);

} // namespace guitest
