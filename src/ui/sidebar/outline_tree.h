// The side panel's outline: the document's bookmarks as a tree the user edits in place
// (rename with F2 or a click on the selected one, drag to reorder and nest, Delete; from the
// keyboard Alt+Up/Down move a bookmark among its siblings, Alt+Right puts it under the one
// before it, Alt+Left takes it out of its parent). It holds the records
// of core/outline/outline.h and gives back the edited list; writing it into the document is
// its owner's business (one undo step per edit).
//
// GUI thread only.
#pragma once

#include <QTreeWidget>
#include <QVariantList>
#include <QVariantMap>

class OutlineTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit OutlineTree(QWidget* parent = nullptr);

  // Shows these records (each open item expanded); the item selected before stays selected
  // when an item of the same place in the tree is still there.
  void set_outline(const QVariantList& items);
  // The records as the tree holds them now: order, nesting, titles and open state.
  QVariantList outline() const;
  // The path (child positions from the top) of an item, and the item at a path (nullptr).
  static QList<int> path_of(const QTreeWidgetItem* item);
  QTreeWidgetItem* item_at_path(const QList<int>& path) const;
  // The record an item stands for (without its children).
  static QVariantMap record_of(const QTreeWidgetItem* item);

signals:
  // The user chose a bookmark (click, Enter): its record (without children).
  void bookmarkChosen(const QVariantMap& record);
  // The user renamed, moved or deleted bookmarks: outline() is the new list.
  void outlineEdited();

protected:
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void add_items(QTreeWidgetItem* parent, const QVariantList& items);
  // The keyboard's move of `it` (Alt+arrow `key`); false when it cannot move that way.
  bool move_by_key(QTreeWidgetItem* it, int key);
  QVariantList collect(const QTreeWidgetItem* parent) const;

  bool filling_ = false; // set_outline is building the tree: its changes are no edits
};
