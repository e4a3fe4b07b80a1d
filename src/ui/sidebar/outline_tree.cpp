/*
 * Turns nested bookmark records into tree items, lets the user rename, move and delete them, and
 * reads the tree back as records. Each item keeps its record under a private role with the
 * children taken out, because the tree itself holds the nesting; collect() later joins the two
 * again. The filling_ flag is raised while code rebuilds or rearranges items, so that the handlers
 * connected in the constructor do not take those changes for the user's. A rename, move or
 * deletion ends in outlineEdited, emitted once the tree already has its new shape, so a listener
 * can call outline() at once.
 */
#include "ui/sidebar/outline_tree.h"

#include "core/i18n/i18n.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;

// What a screen reader says of a bookmark: its title and the page it goes to.
QString spoken(const QVariantMap& record) {
  const QString title = record.value(QStringLiteral("title")).toString();
  const QVariantMap dest = record.value(QStringLiteral("dest")).toMap();
  // A bookmark without a destination is read by its title alone. Pages are stored from 0 and
  // spoken from 1: a stored 4 is read as 5.
  if (dest.isEmpty())
    return title;
  return fill(::tr("{}, pagina {}"),
              {title, QString::number(dest.value(QStringLiteral("page")).toInt() + 1)});
}

} // namespace

OutlineTree::OutlineTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAccessibleName(::tr("Segnalibri"));
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* it) { emit bookmarkChosen(record_of(it)); });
  // itemChanged fires for any data of an item, not just its text, so a rename is recognised by
  // comparing the text with the title in the record.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it) {
    if (filling_)
      return;
    QVariantMap record = record_of(it);
    if (record.value(QStringLiteral("title")).toString() == it->text(0))
      return;
    record.insert(QStringLiteral("title"), it->text(0));
    // The setData calls below fire itemChanged again; with the flag up, that nested call returns
    // at once.
    const bool was = filling_;
    filling_ = true;
    it->setData(0, kRecordRole, record);
    it->setData(0, Qt::AccessibleTextRole, spoken(record));
    filling_ = was;
    emit outlineEdited();
  });
  // Opening and closing an item is its open state in the document; it is not an edit of its
  // own (it goes along with the next one), as readers keep it.
  const auto open_state = [this](QTreeWidgetItem* it) {
    if (filling_)
      return;
    QVariantMap record = record_of(it);
    record.insert(QStringLiteral("open"), it->isExpanded());
    filling_ = true;
    it->setData(0, kRecordRole, record);
    filling_ = false;
  };
  connect(this, &QTreeWidget::itemExpanded, this, open_state);
  connect(this, &QTreeWidget::itemCollapsed, this, open_state);
}

void OutlineTree::set_outline(const QVariantList& items) {
  // Taken before clear(), which deletes the items. The place is kept as positions, since no
  // pointer survives the rebuild; an empty path finds no item and selects nothing.
  const QList<int> selected = currentItem() ? path_of(currentItem()) : QList<int>();
  filling_ = true;
  clear();
  add_items(nullptr, items);
  if (QTreeWidgetItem* it = item_at_path(selected))
    setCurrentItem(it);
  filling_ = false;
}

// Must run with filling_ raised: setText comes before the record is stored, so the itemChanged
// handler would compare it with an empty record and report an edit.
void OutlineTree::add_items(QTreeWidgetItem* parent, const QVariantList& items) {
  for (const QVariant& v : items) {
    QVariantMap record = v.toMap();
    // Left in the record, the children would go stale as soon as one of them moved.
    const QVariantList children = record.take(QStringLiteral("children")).toList();
    auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    it->setText(0, record.value(QStringLiteral("title")).toString());
    it->setToolTip(0, it->text(0)); // a long title is cut short in the panel
    it->setData(0, kRecordRole, record);
    it->setData(0, Qt::AccessibleTextRole, spoken(record));
    it->setFlags(it->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    QFont font = it->font(0);
    font.setBold(record.value(QStringLiteral("bold")).toBool());
    font.setItalic(record.value(QStringLiteral("italic")).toBool());
    it->setFont(0, font);
    const QVariantList rgb = record.value(QStringLiteral("color")).toList();
    // Only a list of exactly three components, as fractions from 0 to 1, sets a colour; anything
    // else leaves the default text colour.
    if (rgb.size() == 3)
      it->setForeground(
          0, QColor::fromRgbF(rgb.at(0).toFloat(), rgb.at(1).toFloat(), rgb.at(2).toFloat()));
    add_items(it, children);
    it->setExpanded(record.value(QStringLiteral("open")).toBool());
  }
}

QVariantMap OutlineTree::record_of(const QTreeWidgetItem* item) {
  return item ? item->data(0, kRecordRole).toMap() : QVariantMap();
}

QVariantList OutlineTree::collect(const QTreeWidgetItem* parent) const {
  QVariantList out;
  const int n = parent ? parent->childCount() : topLevelItemCount();
  for (int i = 0; i < n; ++i) {
    const QTreeWidgetItem* it = parent ? parent->child(i) : topLevelItem(i);
    // Starting from the stored record carries through the keys this class does not touch; title,
    // open state and children are then overwritten from the live tree.
    QVariantMap record = record_of(it);
    record.insert(QStringLiteral("title"), it->text(0));
    // An item left expanded after losing its last child is reported as closed.
    record.insert(QStringLiteral("open"), it->isExpanded() && it->childCount() > 0);
    record.insert(QStringLiteral("children"), collect(it));
    out.append(record);
  }
  return out;
}

QVariantList OutlineTree::outline() const { return collect(nullptr); }

// Climbs from the item to the top, putting each position in front: the second child of the third
// top-level item gives 1, then 2, 1. The item must belong to a tree, which is asked for the top
// position.
QList<int> OutlineTree::path_of(const QTreeWidgetItem* item) {
  QList<int> path;
  while (item) {
    const QTreeWidgetItem* parent = item->parent();
    path.prepend(parent
                     ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(item))
                     : item->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)));
    item = parent;
  }
  return path;
}

QTreeWidgetItem* OutlineTree::item_at_path(const QList<int>& path) const {
  QTreeWidgetItem* it = nullptr;
  for (int i : path) {
    const int n = it ? it->childCount() : topLevelItemCount();
    // One position out of range voids the whole path; there is no fallback to a neighbour.
    if (i < 0 || i >= n)
      return nullptr;
    it = it ? it->child(i) : topLevelItem(i);
  }
  return it;
}

void OutlineTree::dropEvent(QDropEvent* event) {
  QTreeWidget::dropEvent(event);
  if (event->isAccepted())
    emit outlineEdited();
}

void OutlineTree::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* it = currentItem();
  // While a title is being typed, Delete and Enter belong to the editor, not to the bookmark.
  if (it && state() != QAbstractItemView::EditingState) {
    if (event->key() == Qt::Key_Delete) {
      filling_ = true;
      // Deleting an item takes it out of the tree together with all its descendants.
      delete it;
      filling_ = false;
      emit outlineEdited();
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      emit bookmarkChosen(record_of(it));
      return;
    }
    // A move that is not possible, such as Alt+Up on the first sibling, falls through to the base
    // class.
    if (event->modifiers() == Qt::AltModifier && move_by_key(it, event->key())) {
      emit outlineEdited();
      return;
    }
  }
  QTreeWidget::keyPressEvent(event);
}

// Takes the item out with its subtree and inserts it elsewhere; in both helpers a null parent
// stands for the top level.
bool OutlineTree::move_by_key(QTreeWidgetItem* it, int key) {
  QTreeWidgetItem* parent = it->parent();
  const int at = parent ? parent->indexOfChild(it) : indexOfTopLevelItem(it);
  const int siblings = parent ? parent->childCount() : topLevelItemCount();
  const auto take = [this](QTreeWidgetItem* from, int i) {
    return from ? from->takeChild(i) : takeTopLevelItem(i);
  };
  const auto put = [this](QTreeWidgetItem* into, int i, QTreeWidgetItem* item) {
    if (into)
      into->insertChild(i, item);
    else
      insertTopLevelItem(i, item);
  };
  filling_ = true;
  QTreeWidgetItem* moved = nullptr;
  if (key == Qt::Key_Up && at > 0) {
    moved = take(parent, at);
    put(parent, at - 1, moved);
  } else if (key == Qt::Key_Down && at + 1 < siblings) {
    // Once the item is out, the next sibling slides into its place, so at + 1 lands just after
    // that sibling: from 1, the old 2 becomes 1 and the item goes in at 2.
    moved = take(parent, at);
    put(parent, at + 1, moved);
  } else if (key == Qt::Key_Right && at > 0) {
    // Under the bookmark before it, as its last child.
    QTreeWidgetItem* before = parent ? parent->child(at - 1) : topLevelItem(at - 1);
    moved = take(parent, at);
    before->addChild(moved);
    // Keeps the moved bookmark in view. The open-state handler is muted here, but collect() reads
    // isExpanded() and so still reports it.
    before->setExpanded(true);
  } else if (key == Qt::Key_Left && parent) {
    // Out of its parent, just after it.
    QTreeWidgetItem* grand = parent->parent();
    const int parent_at = grand ? grand->indexOfChild(parent) : indexOfTopLevelItem(parent);
    moved = take(parent, at);
    put(grand, parent_at + 1, moved);
  }
  filling_ = false;
  if (!moved)
    return false;
  // Taking the item out loses its place as current; restoring it lets repeated key presses move
  // the same bookmark.
  setCurrentItem(moved);
  return true;
}
