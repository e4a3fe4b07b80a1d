// The document's own form: the widget entries handed to the editor's veils (filling in place),
// the fields created with the editor's field tools, the announcement after an open, "Compila
// modulo (AcroForm)" and the writing of each value as one undo step.
#pragma once

#include "app/shell/feature_controller.h"

#include <QMap>
#include <QVariantList>

#include <map>
#include <optional>

class FormFill;
class QUndoCommand;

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

  // The export of a signed document whose only changes since it was opened are values written
  // into its own form: the file as opened with those values appended as one revision, so its
  // signatures stay intact. Empty when anything else changed (a page step, an overlay, an
  // unrecorded change), when nothing was filled, for a project, a protected source or a
  // source without signatures. Throws what forms::fill_fields throws.
  std::optional<QByteArray> signed_fill_export();

  QList<MenuEntry> menu_entries() const override;
  void document_replaced() override { refresh_form_fields(); }
  // Says in the status bar how many fields there are to fill, if any.
  void document_opened() override;

private:
  // After a step of the page stack was done, undone or redone: the generation the working
  // copy has when every step still applied is a value written here.
  void note_page_step();

  // Reads the form from the current bytes and hands the widget entries, by page, to the
  // editor's veils (none without a document or when the form cannot be read).
  void refresh_form_fields();

  FormFill* form_fill_ = nullptr;
  QVariantList fields_; // the form's field entries as last read
  // The page-stack steps that wrote one value, by command (its text tells a command that
  // took a freed one's address apart), in the order they were made.
  struct FilledStep {
    QString text;
    QString name;
    QVariant value;
  };
  std::map<const QUndoCommand*, FilledStep> filled_steps_;
  // The working copy's generation when the applied steps were all filled values; -1 when not.
  int fills_only_generation_ = -1;
};
