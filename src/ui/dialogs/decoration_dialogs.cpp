/*
 * Four modal option forms for stamping text on PDF pages, each pairing its controls with an
 * optional picture of one page. The constructors build the widgets first and attach the preview
 * last, because its callback reads those widgets back through the getters and runs the real
 * stamping function on a single-page document. Control signals then ask the preview to refresh.
 * Font, colour, page scope and margin live in a shared style row, to which the getters forward. On
 * OK, each accept() checks the scope, then the texts, and closes the dialog only when neither
 * reports a problem.
 */
#include "ui/dialogs/decoration_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/tools/page_decorations.h"
#include "ui/dialogs/decoration_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The buttons connect to QDialog::accept, which is virtual, so OK runs the override of the dialog
// at hand and its checks. Cancel closes without them.
QDialogButtonBox* ok_cancel(QDialog* dlg) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
  QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return box;
}

// Starts with no text. Each accept() writes its problem here, and writing an empty string clears
// the message of an earlier attempt.
QLabel* error_line(QDialog* dlg) {
  auto* label = new QLabel(dlg);
  label->setObjectName(QStringLiteral("error"));
  label->setStyleSheet(QStringLiteral("color: #e5484d;"));
  label->setWordWrap(true);
  return label;
}

// The six positions, shown translated, each carrying its label as data.
QComboBox* position_list(QWidget* parent, const QString& initial) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QStringLiteral("position"));
  for (const QString& label : number_positions())
    combo->addItem(::tr(label), label);
  // indexOf gives -1 for a label that is not in the list, and the max turns that into 0. The first
  // position is then selected rather than none, so currentData() still yields a label.
  combo->setCurrentIndex(std::max(0, int(number_positions().indexOf(initial))));
  return combo;
}

// The first problem of the texts, translated, or an empty string.
QString text_problem(const QStringList& texts) {
  for (const QString& t : texts) {
    // The check returns its message untranslated, so it goes through tr here. The loop stops at
    // the first text with a problem, which makes the order of the list the order in which problems
    // are reported.
    const QString problem = check_decoration_text(t);
    if (!problem.isEmpty())
      return ::tr(problem);
  }
  return {};
}

// The preview of `page` beside the controls of `dlg` (nullptr without a page), drawn once now.
DecorationPreview* attach_preview(QDialog* dlg, QHBoxLayout* outer,
                                  const std::optional<DecorationPreviewPage>& page,
                                  DecorationPreview::Decorate decorate) {
  // Callers store the null and test it before connecting any refresh, since the refresh lambdas
  // dereference the pointer without a check.
  if (!page)
    return nullptr;
  auto* preview = new DecorationPreview(*page, std::move(decorate), dlg);
  preview->setObjectName(QStringLiteral("page_preview"));
  outer->addWidget(preview, 0, Qt::AlignTop);
  // The drawing may call `decorate` at once, so every widget that callback reads must exist before
  // attach_preview is called. That is why the constructors call it after building the form.
  preview->draw();
  return preview;
}

// The scope's pages as a list of ints, and its margin (an invalid value for the default).
QVariantList pages_of(const DecorationScope& scope) {
  // An empty list is meaningful: it stands for all pages, not for none.
  QVariantList out;
  for (int i : scope.pages)
    out << i;
  return out;
}

// The invalid QVariant keeps "no margin chosen" distinct from a chosen margin of 0.
QVariant margin_of(const DecorationScope& scope) {
  return scope.margin ? QVariant(*scope.margin) : QVariant();
}

// A text with its page placeholders filled for the page previewed ("{date}" stays).
QString for_page(QString text, int index, int count) {
  // The replacement is case-sensitive, so {n} and {N} do not disturb each other. The index is
  // 0-based: "{n}/{N}" with index 2 and count 10 becomes "3/10".
  return text.replace(QStringLiteral("{n}"), QString::number(index + 1))
      .replace(QStringLiteral("{N}"), QString::number(count));
}

} // namespace

// --- page numbers ---------------------------------------------------------------------

NumberingDialog::NumberingDialog(int page_count, QWidget* parent,
                                 std::optional<DecorationPreviewPage> preview)
    : QDialog(parent) {
  setWindowTitle(::tr("Numeri di pagina"));
  auto* outer = new QHBoxLayout(this);
  // The controls go in this inner column. The preview, if there is one, is added to the outer row
  // afterwards and so lands on their right.
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout);
  layout->addWidget(new QLabel(::tr("Formato ({n} = numero, {N} = totale):"), this));
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("format"));
  format_->setEditable(true);
  // The user may type a format of their own. NoInsert keeps typed text from being added to the
  // drop-down list when Enter is pressed.
  format_->setInsertPolicy(QComboBox::NoInsert);
  for (const QString& f : number_formats())
    format_->addItem(::tr(f));
  layout->addWidget(format_);
  layout->addWidget(new QLabel(::tr("Posizione:"), this));
  position_ = position_list(this, number_positions().at(0));
  layout->addWidget(position_);
  layout->addWidget(new QLabel(::tr("Dimensione (pt):"), this));
  size_ = new QSpinBox(this);
  size_->setObjectName(QStringLiteral("size"));
  size_->setRange(6, 24);
  size_->setValue(10);
  layout->addWidget(size_);
  skip_first_ = new QCheckBox(::tr("Salta la prima pagina (copertina)"), this);
  skip_first_->setObjectName(QStringLiteral("skip_first"));
  layout->addWidget(skip_first_);
  // A count of 0 means the number of pages is not known, so the line is left out. The text carries
  // a singular and a plural form separated by "|", from which tr_n picks by count.
  if (page_count != 0) {
    auto* count = new QLabel(
        fill(::tr_n("Verrà numerata {} pagina.|Verranno numerate {} pagine.", page_count),
             {QString::number(page_count)}),
        this);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count);
  }
  style_ = new DecorationStyleRow({0.25, 0.25, 0.25}, page_count, this);
  layout->addWidget(style_);
  error_ = error_line(this);
  layout->addWidget(error_);
  layout->addWidget(ok_cancel(this));
  page_preview_ =
      attach_preview(this, outer, preview, [this](const QByteArray& page, int i, int n) {
        // The scope holds page indices of the whole document. A previewed page outside a non-empty
        // list is returned undecorated, as it would stay after stamping.
        DecorationScope scope = style_->scope();
        if (!scope.pages.isEmpty() && !scope.pages.contains(i))
          return page;
        scope.pages.clear(); // the preview's document is the one page
        // The tool receives a document of one page, so it cannot work out the real total or
        // position. {N} is therefore filled in beforehand and the number starts at i + 1: for page
        // index 4 of 12, "{n}/{N}" is passed as "{n}/12" with first number 5. The cover is skipped
        // only if the previewed page really is the first one, not because it is first in the
        // one-page document.
        return add_page_numbers(
            page, QString(format()).replace(QStringLiteral("{N}"), QString::number(n)), position(),
            font_key(), size(), color(), i + 1, skip_first() && i == 0, scope);
      });
  // Connected only after the preview exists, because the lambda uses page_preview_. Setting the
  // initial values above therefore causes no redraw.
  if (page_preview_) {
    const auto again = [this] { page_preview_->refresh(); };
    connect(style_, &DecorationStyleRow::changed, this, again);
    connect(format_, &QComboBox::currentTextChanged, this, again);
    connect(position_, &QComboBox::currentIndexChanged, this, again);
    connect(size_, &QSpinBox::valueChanged, this, again);
    connect(skip_first_, &QCheckBox::toggled, this, again);
  }
}

// Reads the edit field and not the item's index, so a typed format and a chosen one come back the
// same way.
QString NumberingDialog::format() const { return format_->currentText(); }
// Returns the item data, which is the untranslated label the tools take, and not the text shown in
// the interface language.
QString NumberingDialog::position() const { return position_->currentData().toString(); }
double NumberingDialog::size() const { return size_->value(); }
bool NumberingDialog::skip_first() const { return skip_first_->isChecked(); }

void NumberingDialog::accept() {
  // The scope is checked first and ends the attempt, so a problem in the texts shows up only once
  // the scope is accepted.
  if (const QString problem = style_->scope_problem(); !problem.isEmpty()) {
    error_->setText(problem);
    return;
  }
  QString problem = text_problem({format()});
  // Only a format that passed the text check is tested for emptiness. Spaces alone count as empty
  // here, though format() itself returns the text untrimmed.
  if (problem.isEmpty() && format().trimmed().isEmpty())
    problem = ::tr("Scrivi il formato dei numeri.");
  error_->setText(problem);
  if (problem.isEmpty())
    QDialog::accept();
}

// --- Bates ----------------------------------------------------------------------------

BatesDialog::BatesDialog(QWidget* parent, std::optional<DecorationPreviewPage> preview)
    : QDialog(parent) {
  setWindowTitle(::tr("Numerazione Bates"));
  auto* outer = new QHBoxLayout(this);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout);
  auto* form = new QFormLayout();
  prefix_ = new QLineEdit(this);
  prefix_->setObjectName(QStringLiteral("prefix"));
  start_ = new QSpinBox(this);
  start_->setObjectName(QStringLiteral("start"));
  start_->setRange(0, 9999999);
  start_->setValue(1);
  digits_ = new QSpinBox(this);
  digits_->setObjectName(QStringLiteral("digits"));
  digits_->setRange(1, 10);
  digits_->setValue(6);
  suffix_ = new QLineEdit(this);
  suffix_->setObjectName(QStringLiteral("suffix"));
  position_ = position_list(this, QStringLiteral("In basso a destra"));
  form->addRow(::tr("Prefisso:"), prefix_);
  form->addRow(::tr("Numero iniziale:"), start_);
  form->addRow(::tr("Cifre (zeri iniziali):"), digits_);
  form->addRow(::tr("Suffisso:"), suffix_);
  form->addRow(::tr("Posizione:"), position_);
  layout->addLayout(form);
  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("preview"));
  layout->addWidget(preview_);
  // This dialog is not given a page count of its own. It takes the count from the previewed page,
  // or 0 when there is none.
  style_ = new DecorationStyleRow({0.15, 0.15, 0.15}, preview ? preview->count : 0, this);
  layout->addWidget(style_);
  error_ = error_line(this);
  layout->addWidget(error_);
  layout->addWidget(ok_cancel(this));
  connect(prefix_, &QLineEdit::textChanged, this, &BatesDialog::update_preview);
  connect(suffix_, &QLineEdit::textChanged, this, &BatesDialog::update_preview);
  connect(start_, &QSpinBox::valueChanged, this, &BatesDialog::update_preview);
  connect(digits_, &QSpinBox::valueChanged, this, &BatesDialog::update_preview);
  // The initial values were set before the signals were connected, so the sample label has to be
  // filled once by hand.
  update_preview();
  page_preview_ = attach_preview(this, outer, preview, [this](const QByteArray& page, int i, int) {
    // Same rule as in the page-number preview: a page outside a non-empty selection is shown as it
    // is, and the list is then cleared because its indices do not apply to a one-page document.
    // The margin in the scope is kept.
    DecorationScope scope = style_->scope();
    if (!scope.pages.isEmpty() && !scope.pages.contains(i))
      return page;
    scope.pages.clear();
    const QVariantMap v = values();
    // The start is shifted by the page's index, since the one-page document would otherwise always
    // show the first label. With a start of 100, page index 4 is stamped with 104.
    return add_bates(
        page, v.value(QStringLiteral("prefix")).toString(),
        v.value(QStringLiteral("start")).toLongLong() + i,
        v.value(QStringLiteral("digits")).toInt(), v.value(QStringLiteral("suffix")).toString(),
        v.value(QStringLiteral("position")).toString(), font_key(), 9.0, color(), scope);
  });
  // These connections redraw the page, while the earlier ones update the sample label. The label
  // exists even without a page to preview. The position is connected only here, as it does not
  // alter the label's text.
  if (page_preview_) {
    const auto again = [this] { page_preview_->refresh(); };
    connect(style_, &DecorationStyleRow::changed, this, again);
    connect(prefix_, &QLineEdit::textChanged, this, again);
    connect(suffix_, &QLineEdit::textChanged, this, again);
    connect(start_, &QSpinBox::valueChanged, this, again);
    connect(digits_, &QSpinBox::valueChanged, this, again);
    connect(position_, &QComboBox::currentIndexChanged, this, again);
  }
}

// Shows the label for the first number, built from the current fields by bates_label.
void BatesDialog::update_preview() {
  preview_->setText(::tr("Anteprima: ") + bates_label(prefix_->text(), start_->value(),
                                                      digits_->value(), suffix_->text()));
}

// The keys are read back by name in the preview callback above, so renaming one here must be
// matched there. A missing key would silently give an empty or zero value.
QVariantMap BatesDialog::values() const {
  return {{QStringLiteral("prefix"), prefix_->text()},
          {QStringLiteral("suffix"), suffix_->text()},
          {QStringLiteral("start"), qlonglong(start_->value())},
          {QStringLiteral("digits"), digits_->value()},
          {QStringLiteral("position"), position_->currentData().toString()},
          {QStringLiteral("font"), font_key()},
          {QStringLiteral("color"), QVariantList{color().r, color().g, color().b}},
          {QStringLiteral("pages"), pages_of(style_->scope())},
          {QStringLiteral("margin"), margin_of(style_->scope())}};
}

void BatesDialog::accept() {
  if (const QString problem = style_->scope_problem(); !problem.isEmpty()) {
    error_->setText(problem);
    return;
  }
  // Both texts may be left empty as far as this dialog is concerned: unlike the page-number and
  // watermark dialogs, it adds no emptiness test of its own.
  const QString problem = text_problem({prefix_->text(), suffix_->text()});
  error_->setText(problem);
  if (problem.isEmpty())
    QDialog::accept();
}

// --- header and footer ----------------------------------------------------------------

HeaderFooterDialog::HeaderFooterDialog(QWidget* parent,
                                       std::optional<DecorationPreviewPage> preview)
    : QDialog(parent) {
  setWindowTitle(::tr("Intestazione e piè di pagina"));
  auto* outer = new QHBoxLayout(this);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout);
  layout->addWidget(
      new QLabel(::tr("Segnaposto: {n} numero pagina · {N} totale · {date} data odierna"), this));
  auto* grid = new QGridLayout();
  // The order of these arrays fixes the meaning of zones_: row 0 is the header and row 1 the
  // footer, with columns left, centre, right. header(), footer() and band_of() rely on it.
  const char* const columns[] = {"Sinistra", "Centro", "Destra"};
  const char* const rows[] = {"Intestazione", "Piè di pagina"};
  const char* const row_names[] = {"header", "footer"};
  const char* const zone_names[] = {"left", "center", "right"};
  for (int c = 0; c < 3; ++c)
    grid->addWidget(new QLabel(::tr(columns[c]), this), 0, c + 1);
  for (int r = 0; r < 2; ++r) {
    grid->addWidget(new QLabel(::tr(rows[r]), this), r + 1, 0);
    for (int c = 0; c < 3; ++c) {
      zones_[r][c] = new QLineEdit(this);
      // Grid row 0 and column 0 hold the captions, so each field is shifted by one. For r = 1 and
      // c = 2 the field is named "footer_right" and sits at grid row 2, column 3.
      zones_[r][c]->setObjectName(QLatin1String(row_names[r]) + QLatin1Char('_') +
                                  QLatin1String(zone_names[c]));
      grid->addWidget(zones_[r][c], r + 1, c + 1);
    }
  }
  layout->addLayout(grid);
  style_ = new DecorationStyleRow({0.2, 0.2, 0.2}, preview ? preview->count : 0, this);
  layout->addWidget(style_);
  error_ = error_line(this);
  layout->addWidget(error_);
  layout->addWidget(ok_cancel(this));
  page_preview_ =
      attach_preview(this, outer, preview, [this](const QByteArray& page, int i, int n) {
        DecorationScope scope = style_->scope();
        if (!scope.pages.isEmpty() && !scope.pages.contains(i))
          return page;
        scope.pages.clear();
        const QString today = short_date(QDate::currentDate());
        QVariantMap bands[2] = {header(), footer()};
        // The page number and total are filled in here because the one-page document cannot supply
        // them. {date} is left to the tool, which gets the day under the "date" key. That key is
        // added after the loop, so it is not treated as a zone, and only to a band with text, so
        // that an empty band stays an empty map.
        for (QVariantMap& band : bands) {
          for (auto it = band.begin(); it != band.end(); ++it)
            it.value() = for_page(it.value().toString(), i, n);
          if (!band.isEmpty())
            band.insert(QStringLiteral("date"), today);
        }
        return add_header_footer(page, bands[0], bands[1], font_key(), 9.0, color(), scope);
      });
  if (page_preview_)
    connect(style_, &DecorationStyleRow::changed, this, [this] { page_preview_->refresh(); });
  if (page_preview_)
    for (auto& row : zones_)
      for (QLineEdit* zone : row)
        connect(zone, &QLineEdit::textChanged, this, [this] { page_preview_->refresh(); });
}

namespace {
// A band with at least one filled zone carries all three keys, the others with empty strings.
// Texts are not trimmed, so a zone holding only a space makes the band non-empty.
QVariantMap band_of(QLineEdit* const zones[3]) {
  if (zones[0]->text().isEmpty() && zones[1]->text().isEmpty() && zones[2]->text().isEmpty())
    return {};
  return {{QStringLiteral("left"), zones[0]->text()},
          {QStringLiteral("center"), zones[1]->text()},
          {QStringLiteral("right"), zones[2]->text()}};
}
} // namespace

QVariantMap HeaderFooterDialog::header() const { return band_of(zones_[0]); }
QVariantMap HeaderFooterDialog::footer() const { return band_of(zones_[1]); }

void HeaderFooterDialog::accept() {
  if (const QString problem = style_->scope_problem(); !problem.isEmpty()) {
    error_->setText(problem);
    return;
  }
  QStringList texts;
  // All six zones are gathered, header first and left to right, so the first problem in that order
  // is the one reported.
  for (auto& row : zones_)
    for (QLineEdit* zone : row)
      texts << zone->text();
  const QString problem = text_problem(texts);
  error_->setText(problem);
  if (problem.isEmpty())
    QDialog::accept();
}

// --- watermark ------------------------------------------------------------------------

WatermarkDialog::WatermarkDialog(QWidget* parent, std::optional<DecorationPreviewPage> preview)
    : QDialog(parent) {
  setWindowTitle(::tr("Filigrana"));
  auto* outer = new QHBoxLayout(this);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout);
  layout->addWidget(new QLabel(::tr("Testo della filigrana:"), this));
  text_ = new QLineEdit(::tr("BOZZA"), this);
  text_->setObjectName(QStringLiteral("text"));
  layout->addWidget(text_);
  layout->addWidget(new QLabel(::tr("Intensità:"), this));
  opacity_ = new QSlider(Qt::Horizontal, this);
  opacity_->setObjectName(QStringLiteral("opacity"));
  // The slider works in whole percent; opacity() divides by 100, so the range is 0.05 to 0.60 and
  // the initial value 0.25.
  opacity_->setRange(5, 60);
  opacity_->setValue(25);
  layout->addWidget(opacity_);
  diagonal_ = new QCheckBox(::tr("Diagonale"), this);
  diagonal_->setObjectName(QStringLiteral("diagonal"));
  diagonal_->setChecked(true);
  layout->addWidget(diagonal_);
  on_top_ = new QCheckBox(::tr("Sopra il contenuto (per pagine scansionate)"), this);
  on_top_->setObjectName(QStringLiteral("on_top"));
  layout->addWidget(on_top_);
  style_ = new DecorationStyleRow({0.72, 0.72, 0.72}, preview ? preview->count : 0, this);
  layout->addWidget(style_);
  error_ = error_line(this);
  layout->addWidget(error_);
  layout->addWidget(ok_cancel(this));
  page_preview_ = attach_preview(this, outer, preview, [this](const QByteArray& page, int i, int) {
    DecorationScope scope = style_->scope();
    // While the field is empty or holds only spaces, the page is shown bare instead of calling the
    // tool with no text. accept() refuses the same state with a message.
    if (text().isEmpty() || (!scope.pages.isEmpty() && !scope.pages.contains(i)))
      return page;
    scope.pages.clear();
    return add_watermark(page, text(), font_key(), color(), opacity(), diagonal(), on_top(),
                         std::nullopt, scope);
  });
  if (page_preview_) {
    const auto again = [this] { page_preview_->refresh(); };
    connect(style_, &DecorationStyleRow::changed, this, again);
    connect(text_, &QLineEdit::textChanged, this, again);
    connect(opacity_, &QSlider::valueChanged, this, again);
    connect(diagonal_, &QCheckBox::toggled, this, again);
    connect(on_top_, &QCheckBox::toggled, this, again);
  }
}

// Trimming here gives the preview, accept() and the caller the same text, and makes a field of
// spaces count as empty for all of them.
QString WatermarkDialog::text() const { return text_->text().trimmed(); }
double WatermarkDialog::opacity() const { return opacity_->value() / 100.0; }
bool WatermarkDialog::diagonal() const { return diagonal_->isChecked(); }
bool WatermarkDialog::on_top() const { return on_top_->isChecked(); }

void WatermarkDialog::accept() {
  if (const QString problem = style_->scope_problem(); !problem.isEmpty()) {
    error_->setText(problem);
    return;
  }
  // As with the page numbers, the text check comes first and the emptiness message is used only if
  // it found nothing.
  QString problem = text_problem({text()});
  if (problem.isEmpty() && text().isEmpty())
    problem = ::tr("Scrivi il testo della filigrana.");
  error_->setText(problem);
  if (problem.isEmpty())
    QDialog::accept();
}

// From here on the getters only forward to the style row, which holds the values. BatesDialog has
// no scope() among them: it hands out pages and margin through values().
QString NumberingDialog::font_key() const { return style_->font_key(); }
DecorationColor NumberingDialog::color() const { return style_->color(); }

QString BatesDialog::font_key() const { return style_->font_key(); }
DecorationColor BatesDialog::color() const { return style_->color(); }

QString HeaderFooterDialog::font_key() const { return style_->font_key(); }
DecorationColor HeaderFooterDialog::color() const { return style_->color(); }

QString WatermarkDialog::font_key() const { return style_->font_key(); }
DecorationColor WatermarkDialog::color() const { return style_->color(); }

DecorationScope NumberingDialog::scope() const { return style_->scope(); }
DecorationScope HeaderFooterDialog::scope() const { return style_->scope(); }
DecorationScope WatermarkDialog::scope() const { return style_->scope(); }
