// New form fields in the editor: the five field tools make FieldItem previews (default
// geometry for a click, free names, radio groups) and a double click opens their
// properties. Plugs into the editor through its new-field hooks (create_form_field,
// open_field_properties).
//
// GUI thread only. Nothing here throws out of an event handler.
#pragma once

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>

class EditorWidget;
class FieldItem;

class FieldTools : public QObject {
  Q_OBJECT
public:
  // A field tool dragged less than this (points) in either direction counts as a click.
  static constexpr double CLICK_SIZE = 6.0;

  // Owned by the editor (a child); sets the editor's new-field hooks.
  explicit FieldTools(EditorWidget* editor);

  // Makes the preview of a new field of type `ft` for the rectangle dragged (scene
  // coordinates), with an undoable add, and tells the status bar. Returns the item (owned
  // by the editor), or nullptr without a shown page.
  FieldItem* create_field(const QString& ft, const QRectF& rect);
  // Opens the properties dialog of the preview; on OK the item takes the new name and
  // properties and the page models are written again (not an undo step).
  void edit_field(FieldItem* item);

  // The names of every field record of the page models, of every field preview and of the
  // document's own form fields.
  QSet<QString> used_names() const;
  // The type's base name with the smallest number from 1 that is not used.
  QString free_name(const QString& ft) const;
  // The radio group new radio buttons join; empty before the first.
  const QString& last_radio_group() const { return last_radio_group_; }

private:
  int radio_count(const QString& name) const;
  EditorWidget* editor_;
  QString last_radio_group_;
};
