// Filling the PDF's own form on the page: the field veils of the page shown, the in-place
// text box, the choice menu and Tab between fields. In the continuous column the pages drawn
// around the shown one carry veils too, as pictures that take no events: a press there makes
// that page the shown one first, whose veils are then drawn live and take the press. Plugs into the
// editor through its form-filling hooks (form_fill_press, form_fill_key, page_shown); every value
// the user sets leaves as fieldFilled, for the window to write into the document.
//
// GUI thread only. Nothing here throws out of an event handler.
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class EditorWidget;
class QGraphicsItem;
class PdfFieldVeil;
class QTextEdit;

class FormFill : public QObject {
  Q_OBJECT
public:
  // Owned by the editor (a child); sets the editor's form-filling hooks.
  explicit FormFill(EditorWidget* editor);

  // Stores the widget entries by page index and draws the veils of the page shown.
  // `field_names` are the full names of every field of the form (fields without a widget on
  // a page too), which new fields must leave free.
  void set_fields(const QMap<int, QVariantList>& per_page, const QStringList& field_names = {});
  const QMap<int, QVariantList>& fields() const { return per_page_; }
  // The veils of the page shown, in the order of its widget entries.
  const QList<PdfFieldVeil*>& veils() const { return veils_; }
  PdfFieldVeil* focused_veil() const { return focus_; }
  // The in-place text box, or nullptr.
  QTextEdit* text_box() const { return edit_; }

  // Starts filling the field of a veil in the way that suits its type.
  void open_field(PdfFieldVeil* veil);
  // Moves the focus to the next (or previous) fillable veil of the page, wrapping around,
  // and opens it when it is a text field.
  void next_field(bool forward = true);

signals:
  // The user set the value of the field with that full name (a string, or a bool for a
  // check box).
  void fieldFilled(const QString& name, const QVariant& value);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void draw_veils();
  // The veils of page `index` that take no events, children of `layer` (decorate_page).
  void draw_passive_veils(int index, QGraphicsItem* layer);
  bool press(const QPointF& scene_point);
  bool key(QKeyEvent* event);
  void set_focus(PdfFieldVeil* veil);
  void choose_from_list(PdfFieldVeil* veil);
  void open_text_box(PdfFieldVeil* veil);
  void close_text_box(bool write);
  PdfFieldVeil* find_again(const QString& name, const QPointF& top_left) const;

  EditorWidget* editor_;
  QMap<int, QVariantList> per_page_;
  QSet<QString> field_names_;
  QList<PdfFieldVeil*> veils_;
  QPointer<QTextEdit> edit_;
  PdfFieldVeil* active_ = nullptr;
  PdfFieldVeil* focus_ = nullptr;
  int veils_page_ = -1; // the page index the veils were drawn for
};
