/*
 * Builds the three questions of the redaction with Qt widgets: what to search for, how to apply
 * the marks, and what to do when output is asked while some are unapplied. Each function runs its
 * dialog modally and returns plain values; the dialogs live on the stack, so answers are read
 * before the function ends. The first two answer an empty optional on cancel, the third has a
 * value of its own for it. The constructor makes these functions the defaults of the replaceable
 * members.
 */
#include "app/features/redaction/redaction_dialogs.h"

#include "core/i18n/i18n.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace {

std::optional<QList<redaction::SearchRule>> ask_search(QWidget* parent) {
  QDialog dlg(parent);
  dlg.setWindowTitle(::tr("Segna da una ricerca"));
  auto* form = new QFormLayout;
  auto* kind = new QComboBox(&dlg);
  kind->setObjectName(QStringLiteral("redactionKind"));
  // The hidden data string, not the translated label, decides the rule, so labels can change
  // freely; a ready pattern's string is also what the search receives.
  kind->addItem(::tr("Parola o frase"), QStringLiteral("term"));
  kind->addItem(::tr("Espressione regolare"), QStringLiteral("regex"));
  kind->addItem(::tr("Indirizzi e-mail"), QStringLiteral("email"));
  kind->addItem(::tr("Numeri di telefono"), QStringLiteral("phone"));
  kind->addItem(::tr("IBAN"), QStringLiteral("iban"));
  kind->addItem(::tr("Codici fiscali"), QStringLiteral("codice_fiscale"));
  auto* text = new QLineEdit(&dlg);
  text->setObjectName(QStringLiteral("redactionText"));
  form->addRow(::tr("Cerca:"), kind);
  form->addRow(::tr("Testo:"), text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // Ready patterns take no text, so the field is enabled for the first two kinds only.
  auto sync = [kind, text] {
    const QString k = kind->currentData().toString();
    text->setEnabled(k == QLatin1String("term") || k == QLatin1String("regex"));
  };
  QObject::connect(kind, &QComboBox::currentIndexChanged, &dlg, sync);
  // The connection fires on changes only, so the first state is set by hand.
  sync();
  auto* layout = new QVBoxLayout(&dlg);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted)
    return std::nullopt;
  const QString k = kind->currentData().toString();
  if (k == QLatin1String("term"))
    return QList<redaction::SearchRule>{{redaction::SearchRule::Term, text->text()}};
  if (k == QLatin1String("regex"))
    return QList<redaction::SearchRule>{{redaction::SearchRule::Expression, text->text()}};
  // The kind itself names the pattern: choosing "iban" gives {Pattern, "iban"}, whatever the text
  // field still holds.
  return QList<redaction::SearchRule>{{redaction::SearchRule::Pattern, k}};
}

std::optional<redaction::Options> ask_apply(QWidget* parent, const QList<redaction::Mark>& list) {
  // Marks per page, sorted by page number because std::map orders its keys. Marks on pages 0, 0
  // and 2 give {0: 2, 2: 1}: three marks on two pages, listed as page 1 with two and page 3 with
  // one.
  std::map<int, int> by_page;
  for (const redaction::Mark& m : list)
    ++by_page[m.page];
  const int marks = int(list.size()), pages = int(by_page.size());
  QDialog dlg(parent);
  dlg.setWindowTitle(::tr("Applica la redazione"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* what = new QLabel(
      fill(::tr_n("{} zona da oscurare|{} zone da oscurare", marks), {QString::number(marks)}) +
          QStringLiteral(" — ") +
          fill(::tr_n("{} pagina|{} pagine", pages), {QString::number(pages)}) + QLatin1Char('\n') +
          ::tr("Testo, immagini, disegni e annotazioni sotto le zone saranno tolti dal documento."),
      &dlg);
  what->setWordWrap(true);
  layout->addWidget(what);
  auto* listed = new QListWidget(&dlg);
  listed->setObjectName(QStringLiteral("redactionMarks"));
  for (const auto& [page, count] : by_page)
    listed->addItem(fill(::tr_n("Pagina {}: {} zona|Pagina {}: {} zone", count),
                         {QString::number(page + 1), QString::number(count)}));
  listed->setMaximumHeight(140);
  layout->addWidget(listed);
  auto* warning = new QLabel(::tr("Si può annullare finché il documento non è esportato: nel PDF "
                                  "esportato ciò che è stato tolto non si può più recuperare."),
                             &dlg);
  warning->setWordWrap(true);
  layout->addWidget(warning);
  auto* form = new QFormLayout;
  auto* overlay = new QLineEdit(&dlg);
  overlay->setObjectName(QStringLiteral("redactionOverlay"));
  // Only a hint: a field left blank gives an empty overlay_text, not this word.
  overlay->setPlaceholderText(QStringLiteral("OMISSIS"));
  form->addRow(::tr("Testo sulle zone:"), overlay);
  layout->addLayout(form);
  // Adds to the layout at once, so the boxes appear in the order of the calls below.
  auto box = [&](const QString& label) {
    auto* c = new QCheckBox(label, &dlg);
    layout->addWidget(c);
    return c;
  };
  // Each box starts unchecked, so these extra removals are requested only when chosen.
  QCheckBox* metadata = box(::tr("Togli i metadati del documento"));
  QCheckBox* attachments = box(::tr("Togli gli allegati"));
  QCheckBox* scripts = box(::tr("Togli JavaScript e azioni automatiche"));
  QCheckBox* hidden = box(::tr("Togli i livelli nascosti"));
  QCheckBox* bookmarks = box(::tr("Togli i segnalibri che portano nelle zone"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  buttons->button(QDialogButtonBox::Ok)->setText(::tr("Applica"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted)
    return std::nullopt;
  redaction::Options o;
  // Blanks around the text are dropped, so a text of spaces counts as empty.
  o.overlay_text = overlay->text().trimmed();
  o.metadata = metadata->isChecked();
  o.attachments = attachments->isChecked();
  o.javascript = scripts->isChecked();
  o.hidden_layers = hidden->isChecked();
  o.bookmarks = bookmarks->isChecked();
  return o;
}

UnappliedMarks ask_before_output(QWidget* parent, int marks) {
  QMessageBox box(
      QMessageBox::Warning, ::tr("Redazione non applicata"),
      fill(
          ::tr_n("{} zona segnata non è ancora oscurata.|{} zone segnate non sono ancora oscurate.",
                 marks),
          {QString::number(marks)}) +
          QStringLiteral("\n\n") +
          ::tr("Un segno di redazione non applicato non nasconde nulla: testo, immagini e disegni "
               "sotto di esso restano nel file e si possono copiare.") +
          QStringLiteral("\n\n") + ::tr("Applicare la redazione prima di continuare?"),
      QMessageBox::NoButton, parent);
  QPushButton* apply = box.addButton(::tr("Applica la redazione"), QMessageBox::AcceptRole);
  QPushButton* without =
      box.addButton(::tr("Continua senza redazione"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  apply->setObjectName(QStringLiteral("redactionApplyFirst"));
  without->setObjectName(QStringLiteral("redactionOutputWithout"));
  // Enter picks applying, so going on without redaction takes a choice of its own.
  box.setDefaultButton(apply);
  box.exec();
  if (box.clickedButton() == apply)
    return UnappliedMarks::Apply;
  if (box.clickedButton() == without)
    return UnappliedMarks::OutputWithout;
  // Cancel, Escape and closing the box all end here, so output goes on only after one of the other
  // two buttons.
  return UnappliedMarks::Cancel;
}

} // namespace

RedactionDialogs::RedactionDialogs()
    : search(ask_search), confirm_apply(ask_apply), before_output(ask_before_output) {}
