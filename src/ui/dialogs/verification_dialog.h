// The dialogs of signature verification: "Firme digitali" (one line per signature, green when
// all is well, red otherwise, with "Mostra la versione firmata" for the selected one and
// "Certificati attendibili…"), the list editor of the user's trust anchors, and the
// read-only view of a signed revision. Texts are created in Italian and pass through tr.
// GUI thread.
#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

struct VerificationRow {
  QString text;
  bool good = false;
  bool can_show = false; // the signed revision can be shown
  QString detail;        // shown as the line's tooltip
};

class VerificationDialog : public QDialog {
  Q_OBJECT
public:
  explicit VerificationDialog(const QList<VerificationRow>& rows, QWidget* parent = nullptr);
  void set_rows(const QList<VerificationRow>& rows);
  // The lines (object name "verdicts"), the buttons ("show_signed", "trust_anchors").
  QListWidget* list() const { return list_; }
  QPushButton* show_signed_button() const { return show_signed_; }
  QPushButton* trust_anchors_button() const { return anchors_; }

  // What the buttons do: show the signed revision of a row; edit the anchors.
  std::function<void(int row)> on_show_signed;
  std::function<void()> on_edit_anchors;

private:
  void update_buttons();
  QList<VerificationRow> rows_;
  QListWidget* list_;
  QPushButton* show_signed_;
  QPushButton* anchors_;
};

// "Certificati attendibili": certificate files (PEM or DER) trusted besides the system's.
class TrustAnchorsDialog : public QDialog {
  Q_OBJECT
public:
  explicit TrustAnchorsDialog(const QStringList& anchors, QWidget* parent = nullptr);
  QStringList anchors() const;
  // The list (object name "anchors") and its buttons ("add", "remove").
  QListWidget* list() const { return list_; }
  // How "Aggiungi…" asks for a file (title, filter) → path or "". The platform's dialog by
  // default; tests replace it.
  std::function<QString(QWidget*, const QString& title, const QString& filter)> choose_file;

private:
  QListWidget* list_;
};

// "Versione firmata": the pages of a signed revision, drawn, to be looked at only.
class SignedRevisionDialog : public QDialog {
  Q_OBJECT
public:
  SignedRevisionDialog(const QString& signer, const QList<QImage>& pages,
                       QWidget* parent = nullptr);
};
