// The side panel's column of page thumbnails: one entry per page, its picture (or a blank
// placeholder until it arrives) above its number, the current page marked. It only shows:
// where the pictures come from and what a click does are its owner's business.
//
// GUI thread only.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QStringList>
#include <QTimer>

class PageThumbList : public QListWidget {
  Q_OBJECT
public:
  explicit PageThumbList(QWidget* parent = nullptr);

  // One entry per page id, in order, numbered from 1, each with the placeholder; the marked
  // page stays marked when it is still there.
  void set_pages(const QStringList& ids);
  const QStringList& page_ids() const { return ids_; }
  // The picture of the page `id` (scaled to the entry); nothing for an id not listed.
  void set_thumbnail(const QString& id, const QPixmap& picture);
  // Marks the page at `row` as the current one and scrolls it into view (-1: none).
  void set_current_page(int row);
  int current_page() const { return current_; }
  // The rows on screen and one screen above and below: the pictures worth having now.
  QList<int> wanted_rows() const;
  // The width of a picture in the list, in device-independent pixels.
  static constexpr int kThumbWidth = 120;

signals:
  // The user chose a page (click, Enter or Space on it).
  void pageChosen(int row);
  // A context menu was asked for over the page at `row`, at `global` (screen coordinates).
  void pageMenuRequested(int row, const QPoint& global);
  // Other rows came into view (scrolled, resized, shown): wanted_rows changed. Emitted once
  // the view rests for a moment.
  void wantedRowsChanged();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QPixmap placeholder() const;

  QStringList ids_;
  int current_ = -1;
  QTimer settle_;
};
