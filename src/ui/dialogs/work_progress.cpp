#include "ui/dialogs/work_progress.h"

#include "core/i18n/i18n.h"

WorkProgress::WorkProgress(const QString& label, const QString& title, int maximum, QWidget* parent)
    : QProgressDialog(label, ::tr("Annulla", "cancel"), 0, maximum, parent) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setMinimumDuration(0);
  setAutoClose(false);
  setAutoReset(false);
  setValue(0);
  connect(this, &QProgressDialog::canceled, this, [this] { cancel_requested_ = true; });
}
