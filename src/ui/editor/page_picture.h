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

  // The page's size in points, which the picture covers (the item is scaled so that it does).
  void set_page_size(const QSizeF& size) { page_size_ = size; }
  QSizeF page_size() const { return page_size_; }

  // Whether the last paint drew the picture 1:1 (tests and diagnostics).
  bool drawn_one_to_one() const { return drawn_one_to_one_; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
  QSizeF page_size_;
  bool drawn_one_to_one_ = false;
};
