// The page editor's tools: the tool toolbar (overlays, the page's own text, form fields), the
// tool property bar (font, size, colour, pitch, stroke), signatures placed from the library,
// pictures put into the page's own content, and edits of the page's own text reaching the
// organizer's thumbnails.
#pragma once

#include "app/features/editing/editing_dialogs.h"
#include "app/shell/feature_controller.h"

#include <QColor>
#include <QMap>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>

class ContentImages;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;

// The commands of the editing tools.
struct EditingActions {
  QActionGroup* tool_group = nullptr;
  QMap<QString, QAction*> tools; // tool name -> its checkable action
  QAction* image_into_page = nullptr;
};

class EditingController : public Controller<EditingActions, EditingDialogs> {
  Q_OBJECT
public:
  EditingController(DocumentHost& host, QObject* parent);

  // The two toolbars and the property widgets.
  struct Bars {
    QToolBar* editor = nullptr;
    QToolBar* properties = nullptr;
    QComboBox* font = nullptr;
    QDoubleSpinBox* size = nullptr;
    QDoubleSpinBox* pitch = nullptr;
    QDoubleSpinBox* width = nullptr;
    QAction* color = nullptr;
  };
  const Bars& bars() const { return bars_; }

  // Chooses the editor's tool (a form field tool asks first on a signed document) and shows
  // the editor.
  void choose_tool(const QString& name);
  // "Aggiungi immagine nella pagina…": a chosen picture into the shown page's own content, one
  // undo step; a warning when it fails.
  void action_image_in_page();
  // The colour shown by the colour swatch, and showing another one.
  QColor swatch_color() const { return swatch_color_; }
  void set_swatch_color(const QColor& c);
  // The style of the single selected overlay (keys "font_key", "font_size", "pitch",
  // "line_width", each present only when the item has it) shown on the property bar; empty
  // for none or several.
  void sync_props_from_item(const QVariantMap& style);
  // Whether to go on adding form fields to a document that carries digital signatures (asked
  // once per document).
  bool confirm_fields_on_signed();
  // How many digital signatures the current document carries: those of the file as it was
  // opened, or of the working copy when there is no source file. Throws when listing fails.
  int count_signatures();

  QList<MenuEntry> menu_entries() const override;
  QList<QToolBar*> toolbars() const override { return {bars_.editor, bars_.properties}; }
  void view_shown(int index) override;
  void document_replaced() override { signed_warning_shown_ = false; }
  void theme_applied() override { set_swatch_color(swatch_color_); }

private:
  void build_tool_actions();
  void build_toolbars();
  void build_props_bar();
  void connect_editor();
  void choose_color();
  void apply_style(const QString& what, const QVariant& value);
  void on_signature_request(const QPointF& pos);

  Bars bars_;
  QStringList tool_names_; // the tool names in toolbar order
  QColor swatch_color_ = Qt::black;
  bool signed_warning_shown_ = false;
  ContentImages* content_images_ = nullptr; // owned by the editor
};
