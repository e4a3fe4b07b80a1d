// Text search and word selection on the page editor: the floating search bar, the match
// marks, the "textsel" tool's word selection and Copy. Plugs into EditorWidget::hooks.
//
// GUI thread only. Extraction errors never leave here: they give no words or no matches.
#pragma once

#include "core/text/text_extract.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

class EditorWidget;
class QGraphicsRectItem;
class QLabel;
class QLineEdit;
class QToolButton;

inline constexpr int SEARCH_DELAY_MS = 300;

// The small bar floating over the editor's top-right corner.
class SearchBar : public QWidget {
  Q_OBJECT
public:
  explicit SearchBar(QWidget* parent);
  QLineEdit* field;
  QLabel* count;
  QToolButton* prev;
  QToolButton* next;
  QToolButton* close;
  void apply_theme();

signals:
  void stepRequested(int delta);
  void closeRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class TextSearch : public QObject {
  Q_OBJECT
public:
  // Sets the text hooks of `editor` (keeping a leaving_page / base_changed already set, which
  // still runs). Owned by the editor (its QObject parent).
  explicit TextSearch(EditorWidget* editor);

  void open_search();
  void close_search();
  void search_run(const QString& text);
  void search_step(int delta);
  QString selected_pdf_text() const;
  bool copy_selection();
  // The shown page's words, from the cache when page and generation match.
  const QList<text_extract::Word>& words();
  // Index of the word nearest to a scene point, or -1.
  int nearest_word(const QPointF& p);
  void clear_selection();
  void clear_marks();
  void apply_theme();

  // State, readable by tests.
  SearchBar* bar() const { return bar_; }
  const QList<text_extract::Hit>& matches() const { return matches_; }
  int match_position() const { return pos_; }
  std::optional<std::pair<int, int>> selection_range() const { return range_; }
  const QList<QGraphicsRectItem*>& selection_rects() const { return sel_rects_; }
  const QList<QGraphicsRectItem*>& search_marks() const { return marks_; }
  QTimer& search_timer() { return timer_; }

private:
  void press(const QPointF& p);
  void move(const QPointF& p);
  void release(const QPointF& p);
  void show_selection();
  void update_label();
  void place_bar();
  bool eventFilter(QObject* watched, QEvent* event) override;

  EditorWidget* editor_;
  // Word cache.
  QString cache_page_;
  int cache_gen_ = -1;
  bool cache_valid_ = false;
  QList<text_extract::Word> words_;
  // Selection.
  std::optional<int> anchor_;
  std::optional<std::pair<int, int>> range_;
  QList<QGraphicsRectItem*> sel_rects_;
  // Search.
  SearchBar* bar_ = nullptr;
  QList<text_extract::Hit> matches_;
  int pos_ = -1;
  int search_gen_ = -1;
  QList<QGraphicsRectItem*> marks_;
  QTimer timer_;
};
