// The font and colour of a page decoration, on one row of its dialog: the catalogue's fonts
// (object name "font") and a swatch that opens the colour chooser (object name "color").
// GUI thread.
#pragma once

#include "core/tools/page_decorations.h"

#include <QColor>
#include <QWidget>

class QComboBox;
class QToolButton;

class DecorationStyleRow : public QWidget {
  Q_OBJECT
public:
  // Starts on the default font and `color`.
  DecorationStyleRow(DecorationColor color, QWidget* parent);

  // The catalogue key of the chosen font ("" for the default one).
  QString font_key() const;
  DecorationColor color() const;
  void set_color(const QColor& c);

signals:
  void changed();

private:
  void choose_color();

  QComboBox* font_;
  QToolButton* swatch_;
  QColor color_;
};
