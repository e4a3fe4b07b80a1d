/*
 * Shows a column of page entries and tells its owner, once the view rests, that pictures may be
 * needed. set_pages fills the list with a shared blank picture, wanted_rows says which rows
 * deserve a real one, and set_thumbnail puts it in by page id. Scrolling, resizing, showing and
 * refilling all restart one single-shot timer, so a burst of them ends in a single
 * wantedRowsChanged. Clicks and keys only emit signals: current_ changes through set_pages and
 * set_current_page alone.
 */
#include "ui/sidebar/page_thumb_list.h"

#include "core/i18n/i18n.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Whole-number arithmetic: 120 * 13 / 10 gives 156, multiplied first so that the fraction is not
// lost.
constexpr int kThumbHeight = PageThumbList::kThumbWidth * 13 / 10;
constexpr int kIdRole = Qt::UserRole + 1;
} // namespace

PageThumbList::PageThumbList(QWidget* parent) : QListWidget(parent) {
  // Icon mode by itself wraps entries in rows and lets them be dragged; the calls below make it
  // one fixed column.
  setViewMode(QListView::IconMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setIconSize(QSize(kThumbWidth, kThumbHeight));
  // A cell of 144 by 186, with room under the picture for the number. wanted_rows divides by this
  // height.
  setGridSize(QSize(kThumbWidth + 24, kThumbHeight + 30));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setAccessibleName(::tr("Miniature delle pagine"));
  settle_.setSingleShot(true);
  settle_.setInterval(60);
  connect(&settle_, &QTimer::timeout, this, &PageThumbList::wantedRowsChanged);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { settle_.start(); });
  connect(this, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* it) { emit pageChosen(row(it)); });
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (QListWidgetItem* it = itemAt(pos))
      emit pageMenuRequested(row(it), viewport()->mapToGlobal(pos));
  });
}

QPixmap PageThumbList::placeholder() const {
  static QPixmap blank;
  if (blank.isNull()) {
    blank = QPixmap(kThumbWidth, kThumbHeight);
    blank.fill(Qt::white);
    QPainter p(&blank);
    p.setPen(QColor(190, 190, 190));
    // An outline drawn with a one-pixel pen reaches one pixel past its width and height, hence the
    // minus 1.
    p.drawRect(0, 0, kThumbWidth - 1, kThumbHeight - 1);
  }
  return blank;
}

void PageThumbList::set_pages(const QStringList& ids) {
  // Remembered by id, before ids_ is replaced, because the page may come back at another row.
  const QString marked = current_ >= 0 && current_ < ids_.size() ? ids_.at(current_) : QString();
  ids_ = ids;
  setUpdatesEnabled(false);
  clear();
  const QIcon blank(placeholder());
  for (qsizetype i = 0; i < ids.size(); ++i) {
    auto* it = new QListWidgetItem(blank, QString::number(i + 1));
    it->setData(kIdRole, ids.at(i));
    it->setData(Qt::AccessibleTextRole, fill(::tr("Pagina {}"), {QString::number(i + 1)}));
    it->setTextAlignment(Qt::AlignHCenter);
    addItem(it);
  }
  setUpdatesEnabled(true);
  current_ = -1;
  // indexOf gives -1 for a page that is gone, which clears the mark.
  set_current_page(static_cast<int>(ids_.indexOf(marked)));
  settle_.start();
}

void PageThumbList::set_thumbnail(const QString& id, const QPixmap& picture) {
  // Positions in ids_ and rows of the list are the same by construction. A late picture for a
  // removed page finds no row and is dropped.
  const qsizetype row = ids_.indexOf(id);
  if (row < 0 || picture.isNull())
    return;
  // The organizer's picture is drawn for its own card size; the panel's entry is smaller.
  QPixmap scaled = picture.scaled(QSize(kThumbWidth, kThumbHeight) * picture.devicePixelRatio(),
                                  Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // At a ratio of 2 the picture is fitted into 240 by 312 real pixels and still shows as 120 by
  // 156.
  scaled.setDevicePixelRatio(picture.devicePixelRatio());
  // The current page is marked by its frame: its picture stays as it is, not tinted.
  QIcon icon;
  icon.addPixmap(scaled, QIcon::Normal);
  icon.addPixmap(scaled, QIcon::Selected);
  item(static_cast<int>(row))->setIcon(icon);
}

void PageThumbList::set_current_page(int row) {
  // Keeps current_ either a valid row or -1. Marking a page does not emit pageChosen, so the owner
  // can call this in answer to that signal.
  if (row < -1 || row >= count())
    row = -1;
  current_ = row;
  if (row < 0) {
    clearSelection();
    return;
  }
  QListWidgetItem* it = item(row);
  setCurrentItem(it, QItemSelectionModel::ClearAndSelect);
  scrollToItem(it, QAbstractItemView::EnsureVisible);
}

QList<int> PageThumbList::wanted_rows() const {
  QList<int> rows;
  const int n = count();
  // A hidden list wants nothing; showEvent restarts the timer, so the question comes up again when
  // it appears.
  if (n == 0 || !isVisible())
    return rows;
  const int step = gridSize().height();
  const int screen = viewport()->height();
  // Example with 186-pixel cells, a 930-pixel view scrolled to 1860 and enough pages: top is 930,
  // first 5, last 21, on screen 10 to 15. The result is 10 to 15, then 5 to 9 and 16 to 21.
  const int top = verticalScrollBar()->value() - screen;
  const int first = std::max(0, top / std::max(step, 1));
  const int last = std::min(n - 1, (top + 3 * screen) / std::max(step, 1) + 1);
  // On screen first, so that those are asked for before the ones around them.
  const int shown_first = std::max(0, verticalScrollBar()->value() / std::max(step, 1));
  const int shown_last =
      std::min(n - 1, (verticalScrollBar()->value() + screen) / std::max(step, 1));
  for (int r = shown_first; r <= shown_last; ++r)
    rows.append(r);
  for (int r = first; r <= last; ++r)
    if (r < shown_first || r > shown_last)
      rows.append(r);
  return rows;
}

void PageThumbList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Space) &&
      currentItem()) {
    emit pageChosen(currentRow());
    return;
  }
  if (event->key() == Qt::Key_Menu && currentItem()) {
    // The key has no mouse position, so the menu is placed at the middle of the entry.
    emit pageMenuRequested(currentRow(),
                           viewport()->mapToGlobal(visualItemRect(currentItem()).center()));
    return;
  }
  QListWidget::keyPressEvent(event);
}

void PageThumbList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  settle_.start();
}

void PageThumbList::showEvent(QShowEvent* event) {
  QListWidget::showEvent(event);
  settle_.start();
}
