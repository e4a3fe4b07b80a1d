// Painting of the organizer: the card delegate and the pictures of the grid (thumbnail
// placeholder, placeholder slot, drag picture). Colours come from organizer_colours at
// paint time. GUI thread only.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

class QIcon;

// Draws each item as a card: rounded rectangle by state, the thumbnail centred (never
// enlarged) and the page number in the band below. Items without page id are the dashed
// placeholder slot.
class CardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// thumb_w x thumb_h filled with "thumb_bg" and a one-pixel "thumb_border" frame.
QPixmap thumb_placeholder_picture(int thumb_w, int thumb_h);
// The placeholder slot's icon: a dashed rounded outline on transparent, of `size`.
QPixmap slot_picture(QSize size);
// The drag picture: `icon` at 90 x 120 with a red count badge when count > 1.
QPixmap drag_picture(const QIcon& icon, int count);
