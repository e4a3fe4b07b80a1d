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
class _SearchBar : public QWidget {
  Q_OBJECT
public:
  explicit _SearchBar(QWidget* parent);
  QLineEdit* field;
  QLabel* count;
  QToolButton* prev;
  QToolButton* next;
  QToolButton* close;
  void applica_tema();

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
  const QList<textextract::Word>& words();
  // Index of the word nearest to a scene point, or -1.
  int nearest_word(const QPointF& p);
  void clear_selection();
  void clear_marks();
  void applica_tema();

  // State, readable by tests.
  _SearchBar* bar() const { return _bar; }
  const QList<textextract::Hit>& matches() const { return _matches; }
  int match_position() const { return _pos; }
  std::optional<std::pair<int, int>> selection_range() const { return _range; }
  const QList<QGraphicsRectItem*>& selection_rects() const { return _sel_rects; }
  const QList<QGraphicsRectItem*>& search_marks() const { return _marks; }
  QTimer& search_timer() { return _timer; }

private:
  void _press(const QPointF& p);
  void _move(const QPointF& p);
  void _release(const QPointF& p);
  void _show_selection();
  void _update_label();
  void _place_bar();
  bool eventFilter(QObject* watched, QEvent* event) override;

  EditorWidget* _ed;
  // Word cache.
  QString _cache_page;
  int _cache_gen = -1;
  bool _cache_valid = false;
  QList<textextract::Word> _words;
  // Selection.
  std::optional<int> _anchor;
  std::optional<std::pair<int, int>> _range;
  QList<QGraphicsRectItem*> _sel_rects;
  // Search.
  _SearchBar* _bar = nullptr;
  QList<textextract::Hit> _matches;
  int _pos = -1;
  int _search_gen = -1;
  QList<QGraphicsRectItem*> _marks;
  QTimer _timer;
};
