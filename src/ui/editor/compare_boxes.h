// The comparison boxes on the page editor: translucent red rectangles over the regions where
// the open document differs from another PDF. Plugs into EditorWidget::hooks().
//
// The boxes belong to page indices of the document as it was compared (its generation):
// they are drawn on whichever of those pages the editor shows and, in the continuous column,
// on the pages drawn around it (EditorHooks::decorate_page), and dropped when they are
// cleared, replaced by another comparison, or the document changes (a page operation, an
// edit of the page content, another document).
//
// GUI thread only; never throws.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>

class EditorWidget;
class QGraphicsItem;
class QGraphicsRectItem;

class CompareBoxes : public QObject {
  Q_OBJECT
public:
  // Sets the page_shown hook of `editor` and chains leaving_page, page_content_changed and
  // decorate_page (keeping those already set, which still run). Owned by the editor (its QObject
  // parent).
  explicit CompareBoxes(EditorWidget* editor);

  // Replaces the boxes (page index → boxes in points, scene coordinates) and the pages with
  // differences (indices, in order), for the document's current generation, and redraws
  // those of the shown page.
  void set_compare_overlay(const QMap<int, QList<QRectF>>& boxes, const QList<int>& changed);
  // Drops every box and the list of changed pages.
  void clear();
  // Whether a comparison is being shown (for the document as it is now).
  bool active();
  // The first page with differences after `index`, going round to the first one; -1 when
  // there is none.
  int next_changed_page(int index);
  // The box items of the shown page (those of the pages around it hang from their layers).
  const QList<QGraphicsRectItem*>& items() const { return items_; }

signals:
  // The boxes were replaced or dropped.
  void changed();

private:
  // Removes the box items of the shown page and draws those of page `index`.
  void draw_compare_boxes(int index);
  void remove_items();
  // The boxes of page `index`, each made a child of `parent` or, without one, put into the
  // scene; none for a comparison of another generation.
  QList<QGraphicsRectItem*> make_boxes(int index, QGraphicsItem* parent);
  // Drops everything when the document is no longer the one compared.
  void check_generation();

  EditorWidget* editor_;
  QMap<int, QList<QRectF>> boxes_;
  QList<int> changed_;
  int generation_ = -1;
  QList<QGraphicsRectItem*> items_;
};
