/*
 * Shows the verdicts on a document's signatures, edits the list of trusted certificate files and
 * displays the page images of a signed revision. No verification or storage happens here: the
 * caller passes in finished rows, paths or images, and takes results back through std::function
 * members or anchors(). In the verdict dialog the stored rows and the list's lines keep the same
 * order, so one row number indexes both and is also what the caller's callback receives.
 * set_rows() can replace the rows while the dialog is open.
 */
#include "ui/dialogs/verification_dialog.h"

#include "core/i18n/i18n.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Dark enough to read on both themes' light list background, and told apart by more than hue:
// a failed line also starts with its own words.
const QColor GOOD(0x1b, 0x7a, 0x34);
const QColor BAD(0xb3, 0x1b, 0x1b);

// A filled disc with a tick or a cross: the verdict at a glance in both themes (the theme's
// style sheet sets the items' text colour, so the colour is carried by the icon).
QIcon verdict_icon(bool good) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(good ? GOOD : BAD);
  // The 28-pixel disc leaves 2 pixels free on each side of the picture, so its smoothed edge is
  // not cut off.
  p.drawEllipse(QRectF(2, 2, 28, 28));
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  if (good)
    p.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 11)}));
  else {
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
  }
  return QIcon(picture);
}
} // namespace

VerificationDialog::VerificationDialog(const QList<VerificationRow>& rows, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(::tr("Firme digitali"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("verdicts"));
  list_->setWordWrap(true);
  list_->setIconSize(QSize(20, 20));
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  show_signed_ =
      buttons->addButton(::tr("Mostra la versione firmata"), QDialogButtonBox::ActionRole);
  show_signed_->setObjectName(QStringLiteral("show_signed"));
  anchors_ = buttons->addButton(::tr("Certificati attendibili…"), QDialogButtonBox::ActionRole);
  anchors_->setObjectName(QStringLiteral("trust_anchors"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { update_buttons(); });
  // The callbacks are looked up at the click, so the caller can set them after construction; while
  // one is unset its button does nothing.
  connect(show_signed_, &QPushButton::clicked, this, [this] {
    if (on_show_signed && list_->currentRow() >= 0)
      on_show_signed(list_->currentRow());
  });
  connect(anchors_, &QPushButton::clicked, this, [this] {
    if (on_edit_anchors)
      on_edit_anchors();
  });
  // Has to follow the creation of the buttons: filling the list ends in update_buttons(), which
  // uses show_signed_.
  set_rows(rows);
  resize(640, 320);
}

// Keeps the selection by position: with row 2 selected, three new rows keep row 2, while two new
// rows fall back to row 0. An empty list leaves no current row, and the button for the signed
// version is disabled.
void VerificationDialog::set_rows(const QList<VerificationRow>& rows) {
  const int current = list_->currentRow();
  // Stored before the list is rebuilt, because changes of the current row during the rebuild call
  // update_buttons(), which reads rows_.
  rows_ = rows;
  list_->clear();
  for (const VerificationRow& r : rows) {
    auto* item = new QListWidgetItem(r.text, list_);
    item->setForeground(r.good ? GOOD : BAD);
    item->setIcon(verdict_icon(r.good));
    item->setToolTip(r.detail);
  }
  list_->setCurrentRow(current >= 0 && current < rows.size() ? current : 0);
  update_buttons();
}

void VerificationDialog::update_buttons() {
  const int row = list_->currentRow();
  // The row is -1 when nothing is selected, and the range check comes first so that rows_ is never
  // indexed with it.
  show_signed_->setEnabled(row >= 0 && row < rows_.size() && rows_[row].can_show);
}

TrustAnchorsDialog::TrustAnchorsDialog(const QStringList& anchors, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(::tr("Certificati attendibili"));
  choose_file = [](QWidget* w, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(w, title, {}, filter);
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      ::tr("Oltre alle autorità del sistema, sono attendibili questi certificati:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("anchors"));
  list_->addItems(anchors);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout();
  auto* add = new QPushButton(::tr("Aggiungi…"), this);
  add->setObjectName(QStringLiteral("add"));
  auto* remove = new QPushButton(::tr("Rimuovi"), this);
  remove->setObjectName(QStringLiteral("remove"));
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch();
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // An empty path means the choice was cancelled. A path already in the list is not added twice.
  connect(add, &QPushButton::clicked, this, [this] {
    const QString path = choose_file(this, ::tr("Certificato attendibile"),
                                     ::tr("Certificati (*.pem *.crt *.cer *.der)"));
    if (!path.isEmpty() && list_->findItems(path, Qt::MatchExactly).isEmpty())
      list_->addItem(path);
  });
  // Deleting an item also takes it out of its list widget; with no current item the pointer is
  // null and the delete does nothing.
  connect(remove, &QPushButton::clicked, this, [this] { delete list_->currentItem(); });
}

// Reads the list as edited, from top to bottom. Cancel does not restore the paths passed in, so
// callers should look at the dialog's result first.
QStringList TrustAnchorsDialog::anchors() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i)
    out << list_->item(i)->text();
  return out;
}

SignedRevisionDialog::SignedRevisionDialog(const QString& signer, const QList<QImage>& pages,
                                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(::tr("Versione firmata"));
  auto* layout = new QVBoxLayout(this);
  // The signer is filled in after the translation, so the text looked up is the same for every
  // signer.
  layout->addWidget(new QLabel(
      fill(::tr("Il documento come era quando l'ha firmato {} (sola lettura)."), {signer}), this));
  auto* scroll = new QScrollArea(this);
  auto* inner = new QWidget(scroll);
  auto* column = new QVBoxLayout(inner);
  for (const QImage& page : pages) {
    auto* label = new QLabel(inner);
    label->setObjectName(QStringLiteral("page"));
    label->setPixmap(QPixmap::fromImage(page));
    column->addWidget(label);
  }
  // The scroll area takes the widget's size when it is handed over and is not set to resize it
  // later, so the column must already hold all the pages.
  scroll->setWidget(inner);
  layout->addWidget(scroll);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 800);
}
