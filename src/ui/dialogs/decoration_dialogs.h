// The option dialogs of the page decorations: "Numeri di pagina", "Numerazione Bates",
// "Intestazione e piè di pagina" and "Filigrana". Texts are created in Italian and pass
// through tr; position labels and the Italian formats are kept as item data, the values the
// tools take. OK accepts only values the tools can use; otherwise the red line named "error"
// says why and the dialog stays open. Given the page the user is looking at, each dialog shows
// it beside its controls with the decoration as it would be stamped ("page_preview"), redrawn
// as the values change. GUI thread.
#pragma once

#include "core/tools/page_decorations.h"
#include "ui/dialogs/decoration_preview.h"

#include <QDialog>
#include <QVariantMap>
#include <optional>

class DecorationStyleRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

// Format (editable, the four offered ones first), position, size 6-24, "skip the cover", font
// and colour. Object names: "format", "position", "size", "skip_first", "count", "font",
// "color", "error".
class NumberingDialog : public QDialog {
  Q_OBJECT
public:
  explicit NumberingDialog(int page_count, QWidget* parent = nullptr,
                           std::optional<DecorationPreviewPage> preview = std::nullopt);
  void accept() override;
  // The font ("" for the default) and colour of the decoration's text.
  QString font_key() const;
  DecorationColor color() const;
  // The pages to stamp and the margin.
  DecorationScope scope() const;

  // The format as typed or chosen (an offered one is shown in the interface language and
  // returned so: it is what the page will read).
  QString format() const;
  QString position() const; // a label of number_positions()
  double size() const;
  bool skip_first() const;

private:
  QComboBox* format_;
  QComboBox* position_;
  QSpinBox* size_;
  QCheckBox* skip_first_;
  QLabel* error_;
  DecorationStyleRow* style_ = nullptr;
  DecorationPreview* page_preview_ = nullptr;
};

// Prefix, first number, digits, suffix and position with a live preview of the first label.
// Object names: "prefix", "start", "digits", "suffix", "position", "preview", "error".
class BatesDialog : public QDialog {
  Q_OBJECT
public:
  explicit BatesDialog(QWidget* parent = nullptr,
                       std::optional<DecorationPreviewPage> preview = std::nullopt);
  void accept() override;
  // The font ("" for the default) and colour of the decoration's text.
  QString font_key() const;
  DecorationColor color() const;

  // {prefix, suffix, start (qlonglong), digits (int), position, font (string, "" for the
  // default), color ([r, g, b] in 0..1), pages (0-based ints; empty: all), margin (points, or
  // invalid for the default)}.
  QVariantMap values() const;

private:
  void update_preview();
  QLineEdit* prefix_;
  QSpinBox* start_;
  QSpinBox* digits_;
  QLineEdit* suffix_;
  QComboBox* position_;
  QLabel* preview_;
  QLabel* error_;
  DecorationStyleRow* style_ = nullptr;
  DecorationPreview* page_preview_ = nullptr;
};

// Three zones for the header and three for the footer. Object names: "header_left",
// "header_center", "header_right", "footer_left", "footer_center", "footer_right", "error".
class HeaderFooterDialog : public QDialog {
  Q_OBJECT
public:
  explicit HeaderFooterDialog(QWidget* parent = nullptr,
                              std::optional<DecorationPreviewPage> preview = std::nullopt);
  void accept() override;
  // The font ("" for the default) and colour of the decoration's text.
  QString font_key() const;
  DecorationColor color() const;
  // The pages to stamp and the margin.
  DecorationScope scope() const;

  // {left, center, right} of each row; an empty map when all three of the row are empty.
  QVariantMap header() const;
  QVariantMap footer() const;

private:
  QLineEdit* zones_[2][3];
  QLabel* error_;
  DecorationStyleRow* style_ = nullptr;
  DecorationPreview* page_preview_ = nullptr;
};

// Text, intensity 5-60 %, diagonal, over the content. Object names: "text", "opacity",
// "diagonal", "on_top", "error".
class WatermarkDialog : public QDialog {
  Q_OBJECT
public:
  explicit WatermarkDialog(QWidget* parent = nullptr,
                           std::optional<DecorationPreviewPage> preview = std::nullopt);
  void accept() override;
  // The font ("" for the default) and colour of the decoration's text.
  QString font_key() const;
  DecorationColor color() const;
  // The pages to stamp and the margin.
  DecorationScope scope() const;

  QString text() const; // trimmed
  double opacity() const;
  bool diagonal() const;
  bool on_top() const;

private:
  QLineEdit* text_;
  QSlider* opacity_;
  QCheckBox* diagonal_;
  QCheckBox* on_top_;
  QLabel* error_;
  DecorationStyleRow* style_ = nullptr;
  DecorationPreview* page_preview_ = nullptr;
};
