// Text search and word selection on the page editor: the floating search bar, the match
// marks, the "textsel" tool's word selection and Copy. Plugs into EditorWidget::hooks().
// In the continuous column the marks of a search are drawn on every page in view: on the
// shown page and, through decorate_page, on the pages drawn around it.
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

// The small bar floating over the editor's top-right corner: the query field, the count of
// results and the previous, next and close buttons.
class SearchBar : public QWidget {
  Q_OBJECT
public:
  explicit SearchBar(QWidget* parent);
  // The text in the query field, as typed.
  QString query() const;
  // Gives the query field the keyboard focus with all its text selected.
  void focus_query();
  // The text beside the field; an empty one clears it.
  void set_count_text(const QString& text);
  void apply_theme();

signals:
  // The query field's text changed.
  void queryChanged(const QString& text);
  void stepRequested(int delta);
  void closeRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  friend struct SearchBarTestAccess;

  QLineEdit* field_;
  QLabel* count_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* close_;
};

class TextSearch : public QObject {
  Q_OBJECT
public:
  // Sets the text hooks of `editor` (keeping a leaving_page / page_content_changed /
  // page_shown / decorate_page already set, which still runs). Owned by the editor (its QObject
  // parent).
  explicit TextSearch(EditorWidget* editor);

  // Shows the search bar with the focus in its field; nothing without an open document.
  void open_search();
  // Hides the bar, drops the results and gives the focus back to the editor.
  void close_search();
  // The selected words, a space between words of a line and a line break between lines.
  QString selected_pdf_text() const;
  // Copies the selected words to the clipboard; false when none is selected.
  bool copy_selection();
  // The shown page's words, from the cache when page and generation match.
  const QList<text_extract::Word>& words();
  // The union of the boxes of the words that a low horizontal swipe crosses, on the line of
  // the crossed word nearest to the swipe's middle; empty when it crosses no word.
  QRectF text_line_under(const QRectF& swipe);
  void clear_selection();
  void apply_theme();

  // State, readable by tests.
  SearchBar* bar() const { return bar_; } // nullptr until the search is first opened
  const QList<text_extract::Hit>& matches() const { return matches_; }
  int match_position() const { return match_position_; }
  std::optional<std::pair<int, int>> selection_range() const { return selection_range_; }
  const QList<QGraphicsRectItem*>& selection_rects() const { return selection_rects_; }
  // The marks on the shown page (those of the pages around it hang from their layers).
  const QList<QGraphicsRectItem*>& search_marks() const { return search_marks_; }
  // A search waits for the pause after the last keystroke in the field.
  bool search_pending() const { return search_timer_.isActive(); }

private:
  void search_run(const QString& text);
  void search_step(int delta);
  // Index of the word nearest to a scene point, or -1.
  int nearest_word(const QPointF& p);
  void clear_marks();
  // Whether there are results, of the document as it is (closing the bar drops them).
  bool marks_wanted() const;
  // The marks of the results on page `index`, children of `parent` (a page around the shown
  // one) or, without one, on the shown page (search_marks).
  void draw_marks(int index, QGraphicsItem* parent);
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
  int cache_generation_ = -1;
  bool cache_valid_ = false;
  QList<text_extract::Word> words_;
  // Selection.
  std::optional<int> selection_anchor_;
  std::optional<std::pair<int, int>> selection_range_;
  QList<QGraphicsRectItem*> selection_rects_;
  // Search.
  SearchBar* bar_ = nullptr;
  QList<text_extract::Hit> matches_;
  int match_position_ = -1;
  int search_generation_ = -1;
  QList<QGraphicsRectItem*> search_marks_;
  QTimer search_timer_;
  QPointer<QWidget> viewport_; // the editor's viewport, watched for resizes
};
