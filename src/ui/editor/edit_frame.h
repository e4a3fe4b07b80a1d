// The frame around the in-place editing field: shown from the moment the field opens, so that
// the user sees at once where the edit is and how far it reaches, even while the field still
// shows the page's own pixels. It follows the field (moves, growth) and goes with it.
//
// GUI thread. The frame never takes the mouse or the focus.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class EditFrame : public QWidget {
public:
  // A frame over `parent` (the view's viewport) around `area()` grown by MARGIN pixels,
  // recomputed whenever `field` moves, resizes, shows or hides; deleted with `field`.
  EditFrame(QWidget* parent, QWidget* field, std::function<QRect()> area);

  static constexpr int MARGIN = 3;
  static QColor colour();

  // Places the frame around the area again.
  void follow();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QPointer<QWidget> field_;
  std::function<QRect()> area_;
};
