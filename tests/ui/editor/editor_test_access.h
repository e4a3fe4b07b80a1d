// What the editor tests observe of the editor's classes beyond their public interface: the
// friends of EditorWidget and SearchBar, for tests only.
#pragma once

#include "ui/editor/editor.h"
#include "ui/editor/editor_search.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QToolButton>

struct EditorWidgetTestAccess {
  // Page id -> live items of every page the editor holds, shown or not.
  static const QHash<QString, QList<QGraphicsObject*>>& page_items(const EditorWidget& editor) {
    return editor.page_items_;
  }
};

struct SearchBarTestAccess {
  // The bar's own widgets, for typing into the field and clicking the buttons.
  static QLineEdit* query_field(const SearchBar& bar) { return bar.field_; }
  static QLabel* count_label(const SearchBar& bar) { return bar.count_; }
  static QToolButton* next_button(const SearchBar& bar) { return bar.next_; }
};
