// The questions of the page decorations, replaceable by tests: each answers the options of its
// decoration, or nothing when the user cancels.
#pragma once

#include "core/tools/page_decorations.h"
#include "ui/dialogs/decoration_preview.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

struct DecorationsDialogs {
  // The system's dialogs, each with a live preview of the page `preview_page` answers (none
  // when it is empty or answers nothing).
  DecorationsDialogs();

  // Shared by the dialogs above (and their copies): set once by the controller.
  std::shared_ptr<std::function<std::optional<DecorationPreviewPage>()>> preview_page =
      std::make_shared<std::function<std::optional<DecorationPreviewPage>()>>();

  // "Numeri di pagina", asked with the page count.
  struct Numbering {
    QString format;
    QString position;
    double size = 10;
    bool skip_first = false;
    QString font; // "" for the default font
    DecorationColor color{0.25, 0.25, 0.25};
    DecorationScope scope; // the pages stamped and the margin
  };
  std::function<std::optional<Numbering>(QWidget*, int page_count)> page_numbers;
  // "Numerazione Bates": {prefix, suffix, start, digits, position} and, when chosen, {font,
  // color ([r, g, b]), pages (0-based ints), margin}.
  std::function<std::optional<QVariantMap>(QWidget*)> bates;
  // "Intestazione e piè di pagina": the two bands ({left, center, right}; empty: none).
  struct Bands {
    QVariantMap header;
    QVariantMap footer;
    QString font;
    DecorationColor color{0.2, 0.2, 0.2};
    DecorationScope scope;
  };
  std::function<std::optional<Bands>(QWidget*)> header_footer;
  // "Filigrana": the trimmed text, the opacity 0..1 and the two flags.
  struct Watermark {
    QString text;
    double opacity = 0.25;
    bool diagonal = true;
    bool on_top = false;
    QString font;
    DecorationColor color{0.72, 0.72, 0.72};
    DecorationScope scope;
  };
  std::function<std::optional<Watermark>(QWidget*)> watermark;
};
