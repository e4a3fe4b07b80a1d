// The document's own form: the widget entries handed to the editor's veils (filling in place),
// the fields created with the editor's field tools, the announcement after an open, "Compila
// modulo (AcroForm)" and the writing of each value as one undo step.
#pragma once

#include "app/shell/feature_controller.h"

#include <QMap>
#include <QVariantList>

class FormFill;

// The commands of the document's own form.
struct FormsActions {
  QAction* fill_form = nullptr;
};

class FormsController : public Controller<FormsActions> {
  Q_OBJECT
public:
  FormsController(DocumentHost& host, QObject* parent);

  // The editor's form filling (owned by the editor).
  FormFill& form_fill() const { return *form_fill_; }

  // To the editor, on the first fillable field of the document's own form (an information box
  // when it has none).
  void action_fill_form();
  // Writes one value into the document as a whole-document operation (one undo step). A
  // text no installed font draws is refused with a status message naming field and
  // characters, and nothing is written.
  void write_form_field(const QString& name, const QVariant& value);

  QList<MenuEntry> menu_entries() const override;
  void document_replaced() override { refresh_form_fields(); }
  // Says in the status bar how many fields there are to fill, if any.
  void document_opened() override;

private:
  // Reads the form from the current bytes and hands the widget entries, by page, to the
  // editor's veils (none without a document or when the form cannot be read).
  void refresh_form_fields();

  FormFill* form_fill_ = nullptr;
  QVariantList fields_; // the form's field entries as last read
};
