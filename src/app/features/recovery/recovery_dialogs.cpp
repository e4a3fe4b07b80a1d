/*
 * Installs the recovery question as a Yes/No box with Yes preselected; any answer but Yes comes
 * back as false.
 */
#include "app/features/recovery/recovery_dialogs.h"

#include "core/i18n/i18n.h"

#include <QMessageBox>

RecoveryDialogs::RecoveryDialogs() {
  recover = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, ::tr("Recupero del lavoro"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
  };
}
