// The font, colour, margin and pages of a page decoration, on two rows of its dialog: the
// catalogue's fonts (object name "font"), a swatch that opens the colour chooser ("color"), the
// margin in points ("margin"; its lowest value, shown as "predefinito", keeps the tool's own
// distances) and the pages to stamp ("pages", e.g. "1,3-5"; empty: every page). GUI thread.
#pragma once

#include "core/tools/page_decorations.h"

#include <QColor>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

class DecorationStyleRow : public QWidget {
  Q_OBJECT
public:
  // Starts on the default font, `color`, the default margin and every page; `page_count` (0
  // when unknown) bounds the pages that may be named.
  DecorationStyleRow(DecorationColor color, int page_count, QWidget* parent);

  // The catalogue key of the chosen font ("" for the default one).
  QString font_key() const;
  DecorationColor color() const;
  void set_color(const QColor& c);
  // The pages and margin chosen (the pages empty while scope_problem() names a problem), and
  // why the pages cannot be used ("" when they can).
  DecorationScope scope() const;
  QString scope_problem() const;

signals:
  void changed();

private:
  void choose_color();

  QComboBox* font_;
  QToolButton* swatch_;
  QColor color_;
  QSpinBox* margin_;
  QLineEdit* pages_;
  int page_count_;
};
