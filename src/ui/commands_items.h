// The undo commands that overlay items push themselves: a move or resize by mouse, and a
// spell of typing. Both are pushed after the change was made, so their first redo() does
// nothing. They refer to the live item through a QPointer and do nothing once it is gone.
#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUndoCommand>
#include <optional>

// "Sposta/ridimensiona": restores position and, when a size is stored and the item is
// resizable, the size too (in one set_geometry step).
class GeometryCmd : public QUndoCommand {
public:
  GeometryCmd(QGraphicsObject* item, QPointF old_pos, std::optional<QSizeF> old_size,
              QPointF new_pos, std::optional<QSizeF> new_size);
  void redo() override;
  void undo() override;

private:
  void apply(const QPointF& pos, const std::optional<QSizeF>& size);
  QPointer<QGraphicsObject> item_;
  QPointF old_pos_, new_pos_;
  std::optional<QSizeF> old_size_, new_size_;
  bool first_ = true;
};

// "Modifica testo": puts the old or new text back into a comb text (set_text) or a text box
// (its document's plain text).
class EditTextCmd : public QUndoCommand {
public:
  EditTextCmd(QGraphicsObject* item, QString old_text, QString new_text);
  void redo() override;
  void undo() override;

private:
  void apply(const QString& text);
  QPointer<QGraphicsObject> item_;
  QString old_text_, new_text_;
  bool first_ = true;
};
