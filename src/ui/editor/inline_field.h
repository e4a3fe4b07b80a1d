// The text field of in-place editing of the page's own text (inline_text_edit.h): a
// frameless, transparent, plain-text QTextEdit without scroll bars that wraps at its width,
// and the keys of in-place editing. Escape cancels; Return or Enter with Ctrl commits, without
// Ctrl it starts a new paragraph; Ctrl+B and Ctrl+I toggle bold and italic; losing the focus
// to another widget of the window commits (a popup, such as the field's own context menu, or
// another window taking the focus from the whole window does not).
//
// GUI thread only; the callbacks must not throw.
#pragma once

#include <QStringList>
#include <QTextEdit>
#include <functional>

class InlineField : public QTextEdit {
  Q_OBJECT
public:
  explicit InlineField(QWidget* parent);

  std::function<void()> on_commit;
  std::function<void()> on_cancel;
  std::function<void(const QString& attribute)> on_style; // "bold" or "italic"
  // Called before any key or input that may change the text.
  std::function<void()> before_change;
  // The rows are a paragraph's (their ends soft): Return then breaks the line inside the row
  // (U+2028), so that the rows stay the page's and a typed break stays apart from them.
  bool soft_rows = false;

  // The field's visual lines: for each paragraph each line as laid out (a paragraph without
  // layout counts as one line), trailing blanks removed, joined with LF, trailing LFs
  // removed. A line the field wrapped at its width becomes a line break.
  QString visual_text() const;
  // Silences the callbacks (the field is closing).
  void disarm();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
};
