// The editor's page picture: the rendered page under the overlays. A picture rendered for
// the zoom shown (one picture pixel per device pixel) is drawn 1:1 at whole device pixels,
// without any resampling, so that it is as sharp as the renderer made it; any other picture
// (the white placeholder, or the old one while a render for a new zoom is on its way) is
// scaled smoothly to the page.
//
// GUI thread only.
#pragma once

#include <QGraphicsPixmapItem>

class PagePictureItem : public QGraphicsPixmapItem {
public:
  explicit PagePictureItem(const QPixmap& pixmap);

  // Whether the last paint drew the picture 1:1 (tests and diagnostics).
  bool drawn_one_to_one() const { return drawn_one_to_one_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
  bool drawn_one_to_one_ = false;
};
