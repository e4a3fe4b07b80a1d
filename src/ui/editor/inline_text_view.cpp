// In-place editing of the page's own text, the view's side shared by both editors: the
// editor fonts, matching the width on the page, anchoring lines on their baselines, the cover
// mask, the live slide of the page below, page shots and the growth of the field.
#include "core/document/document.h"
#include "core/fonts/font_catalogue.h"
#include "core/platform/log.h"
#include "core/text/embedded_font.h"
#include "core/text/font_reuse.h"
#include "core/text/text_extract.h"
#include "ui/editor/edit_frame.h"
#include "ui/editor/editor.h"
#include "ui/editor/inline_field.h"
#include "ui/editor/inline_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// font_of keeps the editor's pixel size within these bounds: 12-unit text at zoom 0.5 comes to 6
// px and is raised to 8.
constexpr double MIN_FONT_PX = 8.0;
constexpr double MAX_FONT_PX = 288.0;

} // namespace

// Field, mask and slide are children of the viewport, so a position taken from the page goes
// through this mapping before it can place them; the inverted transform leads back to page units.
QPointF InlineTextEdit::to_view(const QPointF& scene) const {
  return editor_->viewportTransform().map(scene);
}

// The horizontal scale stands for both axes, which holds as long as the view is neither rotated
// nor stretched.
double InlineTextEdit::zoom() const { return editor_->transform().m11(); }

// The frame is given a function rather than a rectangle because the mask is replaced and dropped
// during the field's life; an empty rectangle stands for no mask.
InlineField* InlineTextEdit::make_field() {
  auto* field = new InlineField(editor_->viewport());
  field->setObjectName(QStringLiteral("inline_text_field"));
  // Around the field and the mask over the old text, from the first moment.
  new EditFrame(editor_->viewport(), field, [this] { return mask_ ? mask_->geometry() : QRect(); });
  return field;
}

// Zero padding and no border keep the style sheet from shifting the text inside the field:
// snap_to_baseline adds layout positions straight to the field's own position. The colour's name
// carries no alpha.
QString InlineTextEdit::style_sheet(const QColor& color) const {
  return QStringLiteral("QTextEdit { background: transparent; color: %1; border: none; "
                        "padding: 0px; selection-background-color: #bcd6f7; }")
      .arg(color.name());
}

// --- fonts ---------------------------------------------------------------------------------

InlineTextEdit::EditorFont InlineTextEdit::font_of(const QString& font_key, double size,
                                                   const QString& raw_font, const QString& text) {
  // The catalogue entry gives family and style; a key it does not know falls back to the part of
  // its base name before the first hyphen. An embedded program, when usable, then replaces the
  // family but leaves the style flags alone.
  EditorFont f;
  if (const FontEntry* entry = FONTS().find(font_key)) {
    f.family = entry->family;
    std::tie(f.bold, f.italic) = font_flags(font_key);
  } else {
    f.family = text_edit::base_font_name(font_key).section(QLatin1Char('-'), 0, 0);
  }
  // Words in the font's name can only add bold or italic to the catalogue's flags, never take them
  // away. The raw name is preferred as it is the document's own.
  const QString name = (raw_font.isEmpty() ? font_key : raw_font).toLower();
  f.bold = f.bold || name.contains(QLatin1String("bold"));
  f.italic =
      f.italic || name.contains(QLatin1String("italic")) || name.contains(QLatin1String("oblique"));
  if (const std::optional<QString> family = embedded_family(raw_font, text)) {
    f.family = *family;
    f.embedded = true;
  }
  f.pixel_size = std::clamp(size * zoom(), MIN_FONT_PX, MAX_FONT_PX);
  return f;
}

// Each test that fails ends in nullopt, and font_of then keeps the catalogue family. A returned
// family is registered with Qt and can draw all of the given text; with empty text the glyph
// coverage is not tested.
std::optional<QString> InlineTextEdit::embedded_family(const QString& raw_font,
                                                       const QString& text) {
  if (raw_font.isEmpty() || !document_)
    return std::nullopt;
  std::optional<QByteArray> program;
  // A failed read is logged and leaves the program unset, so the check below ends the search as if
  // nothing were embedded.
  try {
    program = document_->embedded_font_bytes(text_edit::base_font_name(raw_font));
  } catch (const std::exception& e) {
    warn(QStringLiteral("font incorporato non leggibile: %1").arg(QString::fromUtf8(e.what())));
  }
  if (!program || program->isEmpty())
    return std::nullopt;
  // A subset keyed by codes of its own draws other letters when Qt maps the typed characters
  // through its Unicode table (a space as a "J"): such a program is not shown, the catalogue
  // face of its class is.
  // A TrueType one is shown through a copy whose map is the page's own.
  try {
    const int index = editor_->current_index();
    if (index >= 0) {
      const auto fonts =
          text_edit::page_reusable_fonts(document_->snapshot_page(index), 0, raw_font);
      for (const auto& f : fonts)
        if (text.isEmpty() ? !f->unicode_map_agrees_everywhere() : !f->unicode_map_agrees(text)) {
          // A remapped copy is used only when the page offers a single candidate and its program
          // is the very one read above; otherwise it is unclear whose map would apply.
          if (fonts.size() != 1 || f->program != *program)
            return std::nullopt;
          const std::optional<QByteArray> remapped = f->unicode_program();
          if (!remapped)
            return std::nullopt;
          // The copy takes the program's place from here on, so the hash, the registration and the
          // coverage test below all concern the bytes Qt will draw with.
          program = remapped;
        }
    }
  } catch (const std::exception& e) {
    warn(QStringLiteral("font incorporato non leggibile: %1").arg(QString::fromUtf8(e.what())));
    return std::nullopt;
  }
  // Keyed by the program itself: another document may carry another subset under the same
  // name.
  const QString key =
      QString::fromLatin1(QCryptographicHash::hash(*program, QCryptographicHash::Sha1).toHex());
  auto it = embedded_families_.find(key);
  if (it == embedded_families_.end()) {
    QString family;
    // The list must be taken before registering: afterwards it would contain the new family too,
    // and the clash test below would refuse every program.
    const QStringList before = QFontDatabase::families();
    const int id = QFontDatabase::addApplicationFontFromData(*program);
    if (id >= 0) {
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      // A subset that declares a family Qt already knows would stand in for that family
      // everywhere in the program (overlays, dialogs) while it draws only a few letters.
      if (families.isEmpty() || before.contains(families.first())) {
        // The family stays empty, and that empty string is cached below, so a refused program is
        // not registered again at the next click.
        QFontDatabase::removeApplicationFont(id);
      } else {
        family = families.first();
        registered_fonts_.append(id);
      }
    }
    it = embedded_families_.insert(key, family);
  }
  if (it->isEmpty())
    return std::nullopt;
  // A glyph emptied by subsetting would show as an invisible, zero-width letter.
  if (!text.isEmpty() && !text_edit::subset_covers(*program, text))
    return std::nullopt;
  // Coverage depends on the text, so it is tested at each call and not cached: one program may
  // serve one span and be refused for another.
  return *it;
}

// A size within 0.05 of a whole pixel is set as pixels, others as points: 18.03 px becomes 18 px,
// while 17.4 px at 96 dpi becomes 17.4 * 72 / 96 = 13.05 pt.
void InlineTextEdit::apply_font_px(QFont& font, double px) const {
  if (std::abs(px - std::round(px)) <= 0.05) {
    font.setPixelSize(std::max(1, int(std::lround(px))));
  } else {
    // Qt's pixel size is whole: a rounded size would make the field 1–2 % off the page at
    // fractional zooms.
    const double dpi = editor_->viewport()->logicalDpiY();
    font.setPointSizeF(px * 72.0 / (dpi > 0 ? dpi : 96.0));
  }
}

// With hinting off, advances are not rounded to whole pixels, so widths follow the zoom smoothly
// and fit_advance has only a small difference left to spread.
QFont InlineTextEdit::make_font(const EditorFont& f) const {
  QFont font(f.family);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setKerning(false);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setHintingPreference(QFont::PreferNoHinting);
  apply_font_px(font, f.pixel_size);
  return font;
}

// Stretches or tightens the spacing until the text's ink is as wide as the target in pixels, and
// returns whether the font was changed. Spaces take the difference first; letters take it when
// there are no spaces or these would change too much.
bool InlineTextEdit::fit_advance(QFont& font, const QString& text, double target, bool embedded) {
  const QFontMetricsF fm(font);
  const double ink = fm.tightBoundingRect(text).width();
  // A ratio of 0.7 or less, or 1.3 or more, is left alone, since spacing that far off would
  // distort the text. Text without ink, such as blanks, leaves here before the division.
  if (ink <= 0 || !(target / ink > 0.7 && target / ink < 1.3))
    return false;
  const double delta = target - ink;
  // An embedded font already has the page's glyph widths, so a difference of up to one pixel is
  // accepted as it is.
  if (embedded && std::abs(delta) <= 1.0)
    return false;
  const int spaces = int(text.count(QLatin1Char(' ')));
  const double sp = fm.horizontalAdvance(QLatin1Char(' '));
  if (spaces > 0) {
    // With ink 190, target 200 and 5 spaces, each space gains 2 px. A space may lose up to 30 % of
    // its width or at most double it.
    const double per_space = delta / spaces;
    if (per_space >= -0.3 * sp && per_space <= sp) {
      font.setWordSpacing(font.wordSpacing() + per_space);
      return true;
    }
  }
  if (text.size() > 1) {
    const double current =
        font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0.0;
    // There is one gap fewer than there are characters: 10 px over 11 characters is 1 px per gap.
    // The measured ink already includes the current spacing, so the correction is added to it.
    font.setLetterSpacing(QFont::AbsoluteSpacing, current + delta / (text.size() - 1));
    return true;
  }
  return false;
}

// --- page shots and the mask ---------------------------------------------------------------

std::optional<QImage> InlineTextEdit::page_shot(double sx0, double sy0, double sx1, double sy1,
                                                int out_w, int out_h) const {
  const QGraphicsPixmapItem* background = editor_->background_item();
  const PageModel* page = editor_->current_page();
  if (!background || !page || background->pixmap().isNull())
    return std::nullopt;
  const QPixmap& picture = background->pixmap();
  // The page picture may have more pixels than the page has units: 1200 px for a page 600 wide
  // gives a factor of 2, and scene x 50 is read at pixel 100.
  const double f = picture.width() / std::max(page->width, 1.0);
  QRect cut(int(std::floor(sx0 * f)), int(std::floor(sy0 * f)),
            std::max(int(std::floor((sx1 - sx0) * f)), 1),
            std::max(int(std::floor((sy1 - sy0) * f)), 1));
  // What is left after clipping to the picture is stretched to the full output size, so
  // proportions hold only for a rectangle inside the page.
  cut = cut.intersected(picture.rect());
  if (cut.width() < 2 || cut.height() < 2)
    return std::nullopt;
  return picture.copy(cut).toImage().scaled(std::max(out_w, 1), std::max(out_h, 1),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The order matters: the old mask goes first so that the grab below does not show it, and the new
// one is created after the grab. The rectangle is in viewport pixels.
void InlineTextEdit::place_mask(const QRect& rect) {
  drop_mask();
  // White stays when no page picture can be read.
  QColor color(Qt::white);
  const QTransform inverse = editor_->viewportTransform().inverted();
  const QPointF s0 = inverse.map(QPointF(rect.topLeft()));
  // QRect's bottom right is the last pixel inside, hence the added one to reach the true edge.
  const QPointF s1 = inverse.map(QPointF(rect.bottomRight() + QPoint(1, 1)));
  // The shot reaches 2 page units above and below the rectangle, so that its outer rows fall on
  // background rather than on the glyphs being covered.
  if (const std::optional<QImage> shot =
          page_shot(s0.x(), s0.y() - 2, s1.x(), s1.y() + 2, std::max(rect.width(), 8),
                    std::max(rect.height() + 4, 8))) {
    // The most frequent colour of the top and bottom rows: grey on a grey table band.
    QHash<QRgb, int> counts;
    // Colours are kept in the order they were first met, because a QHash has no fixed order and a
    // tie would otherwise be settled at random.
    QList<QRgb> order;
    // About 40 columns are sampled: a shot 400 px wide gives a step of 10, so 40 columns in two
    // rows, 80 samples.
    const int step = std::max(shot->width() / 40, 1);
    for (int x = 0; x < shot->width(); x += step)
      for (int y : {0, shot->height() - 1}) {
        const QRgb c = shot->pixel(x, y) | 0xff000000u;
        if (!counts.contains(c))
          order.append(c);
        ++counts[c];
      }
    int best = 0;
    for (QRgb c : std::as_const(order))
      if (counts.value(c) > best) {
        best = counts.value(c);
        color = QColor::fromRgb(c);
      }
  }
  // What the screen shows there now, before any widget of the edit lies over it.
  const QPixmap frozen = editor_->viewport()->grab(rect);
  mask_color_ = color;
  auto* mask = new QLabel(editor_->viewport());
  mask->setObjectName(QStringLiteral("inline_text_mask"));
  // Clicks on the mask go on to what lies beneath it, as if it were not there.
  mask->setAttribute(Qt::WA_TransparentForMouseEvents);
  mask->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name()));
  mask->setGeometry(rect);
  if (!frozen.isNull())
    mask->setPixmap(frozen);
  mask->show();
  mask_ = mask;
}

// Deleted at once and not later, so that a grab right after it is free of the old mask. The
// recorded colours are dropped without being put back: a field that stays open has to be unfrozen
// first.
void InlineTextEdit::drop_mask() {
  delete mask_.data();
  mask_ = nullptr;
  frozen_ = false;
  frozen_colours_.clear();
}

QWidget* InlineTextEdit::mask() const { return mask_.data(); }

// Needs a filled field and a mask that holds a grabbed picture; without either it does nothing and
// the field draws its own text. The colours must be recorded before they are overwritten with
// transparent.
void InlineTextEdit::freeze() {
  InlineField* field = field_;
  if (!field || !mask_ || mask_->pixmap().isNull())
    return;
  frozen_colours_.clear();
  for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid())
        frozen_colours_.append(
            {fragment.position(), fragment.length(), fragment.charFormat().foreground()});
    }
  QTextCursor all(field->document());
  all.select(QTextCursor::Document);
  QTextCharFormat clear;
  clear.setForeground(Qt::transparent);
  // Hiding the glyphs is not an edit: with signals blocked, nobody listening to the document takes
  // it for one. The viewport then has to be repainted by hand.
  field->document()->blockSignals(true);
  all.mergeCharFormat(clear);
  field->document()->blockSignals(false);
  field->viewport()->update();
  frozen_ = true;
  // A page picture that arrives later (a click during a render) makes the frozen pixels
  // stale: the field then draws its text itself.
  const QGraphicsPixmapItem* background = editor_->background_item();
  frozen_picture_ = background ? background->pixmap().cacheKey() : 0;
}

// The pixmap's cache key tells a new page picture from other scene changes, which leave the field
// frozen.
void InlineTextEdit::on_scene_changed() {
  if (!frozen_)
    return;
  const QGraphicsPixmapItem* background = editor_->background_item();
  if (!background || background->pixmap().cacheKey() != frozen_picture_)
    unfreeze();
}

void InlineTextEdit::unfreeze() {
  if (!frozen_)
    return;
  // Cleared first, so that a call arriving while the colours are being restored returns at once.
  frozen_ = false;
  if (InlineField* field = field_) {
    QTextDocument* doc = field->document();
    doc->blockSignals(true);
    for (const Stretch& s : std::as_const(frozen_colours_)) {
      QTextCursor c(doc);
      // The text may be shorter than when it was frozen, so positions are capped. characterCount
      // includes the closing paragraph mark: five letters count 6, and 5 is the last valid
      // position.
      c.setPosition(std::min(s.start, doc->characterCount() - 1));
      c.setPosition(std::min(s.start + s.length, doc->characterCount() - 1),
                    QTextCursor::KeepAnchor);
      QTextCharFormat f;
      if (s.foreground.style() == Qt::NoBrush)
        f.clearForeground();
      // Merging a format can overwrite a property but not remove one, so a stretch that had no
      // colour of its own gets the palette's text colour in place of the transparent one.
      f.setForeground(s.foreground.style() == Qt::NoBrush ? field->palette().text() : s.foreground);
      c.mergeCharFormat(f);
    }
    // The typing format would still carry the transparent brush, and newly typed letters would be
    // invisible.
    QTextCharFormat typing = field->currentCharFormat();
    typing.clearForeground();
    field->setCurrentCharFormat(typing);
    doc->blockSignals(false);
    field->viewport()->update();
  }
  frozen_colours_.clear();
  // Without a picture the label shows its style sheet colour, and freeze has no effect until
  // place_mask has grabbed a new one.
  if (mask_)
    mask_->setPixmap(QPixmap());
}

// --- anchoring -----------------------------------------------------------------------------

void InlineTextEdit::snap_to_baseline(double want_x, double want_y, bool right_aligned) {
  InlineField* field = field_;
  if (!field)
    return;
  field->setProperty("baseline_x", want_x);
  field->setProperty("baseline_y", want_y);
  QTextDocument* doc = field->document();
  // A negative width means that none is set; the right-aligned case below needs a real one to find
  // the text's right edge.
  if (doc->textWidth() < 0)
    doc->setTextWidth(field->width());
  doc->documentLayout(); // lays out
  QTextBlock block = doc->begin();
  QTextLayout* layout = block.layout();
  if (!layout || layout->lineCount() == 0)
    return;
  QTextLine line = layout->lineAt(0);
  const double offset = layout->position().y() + line.y();
  if (offset < -0.5) {
    // The line would start above the document's top and be clipped.
    const int grow = int(std::ceil(-offset));
    // The margin applies to all four sides, so the field grows by twice as much: an offset of -3.2
    // adds 4 to the margin and 8 to both width and height.
    doc->setDocumentMargin(doc->documentMargin() + grow);
    field->resize(field->width() + 2 * grow, field->height() + 2 * grow);
    if (doc->textWidth() >= 0)
      doc->setTextWidth(field->width());
    doc->documentLayout();
    // The layout was redone with the new margin, so the line taken before no longer holds the
    // right position.
    layout = doc->begin().layout();
    if (!layout || layout->lineCount() == 0)
      return;
    line = layout->lineAt(0);
  }
  // The baseline in viewport pixels is the sum of the field's top, the block's place in the
  // document, the line's place in the block and the line's ascent.
  const double current_y = field->y() + layout->position().y() + line.y() + line.ascent();
  const double current_x =
      field->x() + layout->position().x() + (right_aligned ? doc->textWidth() : line.x());
  // Widgets sit on whole pixels, so up to half a pixel of error remains: a wanted 100.3 against
  // 97.6 moves the field by 3.
  const int dx = int(std::lround(want_x - current_x));
  const int dy = int(std::lround(want_y - current_y));
  if (dx != 0 || dy != 0)
    field->move(field->x() + dx, field->y() + dy);
}

// The wanted baselines are in viewport pixels, one per text block. The first row is skipped
// because moving the whole field sets it, so snap_to_baseline has to run before this.
void InlineTextEdit::snap_rows(const QList<double>& wanted) {
  InlineField* field = field_;
  if (!field || wanted.size() < 2)
    return;
  QTextDocument* doc = field->document();
  // A changed height shifts the rows below it as well, so measuring is repeated until all rows
  // checked are within half a pixel, for at most four passes.
  for (int pass = 0; pass < 4; ++pass) {
    doc->documentLayout();
    bool moved = false;
    int i = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++i) {
      if (i == 0)
        continue;
      if (i >= wanted.size())
        break;
      const QTextLayout* layout = block.layout();
      if (!layout || layout->lineCount() == 0)
        continue;
      const QTextLine line = layout->lineAt(0);
      const double measured = field->y() + layout->position().y() + line.y() + line.ascent();
      const double d = wanted[i] - measured;
      if (std::abs(d) < 0.5)
        continue;
      moved = true;
      QTextBlockFormat format = block.blockFormat();
      if (format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() > 0) {
        // The row above decides where this row starts.
        QTextBlock previous = block.previous();
        QTextBlockFormat pf = previous.blockFormat();
        if (pf.lineHeightType() == QTextBlockFormat::FixedHeight) {
          // A row wanted at 140 but measured at 137 makes the row above 3 px taller, say 23
          // instead of 20. The floor of 4 px keeps a large negative correction from collapsing it.
          pf.setLineHeight(std::max(pf.lineHeight() + d, 4.0), QTextBlockFormat::FixedHeight);
          QTextCursor(previous).setBlockFormat(pf);
        }
      }
    }
    if (!moved)
      break;
  }
}

// --- growth and the live slide -------------------------------------------------------------

void InlineTextEdit::grow() {
  // The height is the larger of what the layout takes and what the rows had at the start, so
  // deleting text does not shrink the field below its opening rows.
  InlineField* field = field_;
  if (!field)
    return;
  QTextDocument* doc = field->document();
  const double laid_out = doc->documentLayout()->documentSize().height();
  double need_h;
  if (row_heights_.isEmpty()) {
    const double base = line_px_ * std::max(doc->blockCount(), 1);
    need_h = std::max(laid_out, base);
  } else {
    double base = 0;
    for (double h : std::as_const(row_heights_))
      base += h;
    need_h = std::max(laid_out, base);
  }
  int need = int(std::lround(need_h)) + 4;
  // The field also reaches 2 px past the mask's lower edge: a mask from 100 to 120 and a field at
  // 98 give at least 24.
  if (mask_)
    need = std::max(need, mask_->geometry().bottom() + 1 - field->y() + 2);
  // The cap is a share of the viewport: 0.8 of 900 px is 720. The slide follows the height
  // actually set, not the one wanted.
  const int cap = int(std::floor(editor_->viewport()->height() * grow_cap_));
  if (need != field->height())
    field->resize(field->width(), std::min(need, cap));
  update_live_slide(field->y() + field->height());
}

// Only the top is remembered here; the picture is made when the field first passes it. The drop
// has to come first because it also clears the pending top.
void InlineTextEdit::setup_live_slide(int top) {
  drop_live_slide();
  slide_pending_ = top;
}

// The first call that finds the field past the pending top builds the widgets, later ones just
// move them. An early return keeps the pending top, so the next growth tries again.
void InlineTextEdit::update_live_slide(double field_bottom) {
  if (!slide_picture_) {
    // With a top of 200, a field bottom of 199 gives 0 and nothing happens, while 200 gives 1 and
    // starts the slide.
    if (!slide_pending_ || int(std::floor(field_bottom)) + 1 - *slide_pending_ <= 0)
      return;
    const int top = *slide_pending_;
    const PageModel* page = editor_->current_page();
    QWidget* vp = editor_->viewport();
    const int h = vp->height() - top;
    if (!page || h <= 4)
      return;
    const QTransform inverse = editor_->viewportTransform().inverted();
    // Only the field's column slides, as the rewrite moves only what is below it in its
    // column: text beside the field, left or right, belongs to another column and stays.
    double column_left = 0, column_right = page->width;
    if (field_) {
      const QRectF f = inverse.mapRect(QRectF(field_->geometry()));
      try {
        for (const text_extract::Word& w :
             text_extract::page_words(*document_, editor_->current_index())) {
          // Words that do not share the field's height, with one unit of tolerance, say nothing
          // about its neighbouring columns.
          if (w.y0 >= f.bottom() - 1 || w.y1 <= f.top() + 1)
            continue;
          // A neighbour counts from 2 units away, and the column ends 2 units short of it. Words
          // that overlap the field sideways belong to its own column and set no limit.
          if (w.x0 >= f.right() + 2)
            column_right = std::min(column_right, w.x0 - 2);
          else if (w.x1 <= f.left() - 2)
            column_left = std::max(column_left, w.x1 + 2);
        }
      } catch (const std::exception&) {
        warn(QStringLiteral("colonna del testo non determinabile: scorre la pagina intera"));
      }
    }
    const int x0 = std::max(0, int(to_view(QPointF(column_left, 0)).x()));
    const int x1 = std::min(vp->width(), int(to_view(QPointF(column_right, 0)).x()));
    const int w = x1 - x0;
    if (w <= 4)
      return;
    const double sy0 = inverse.map(QPointF(0, top)).y();
    // The shot stops at the page's lower edge, so the empty area beneath the page does not slide
    // along.
    const double sy1 = std::min(page->height, inverse.map(QPointF(0, top + h)).y());
    if (sy1 - sy0 <= 1)
      return;
    // Taken back from the clipped pixel edges, so that the piece cut from the page matches the
    // strip on screen, also when the column runs out of the viewport.
    const double sx0 = inverse.map(QPointF(x0, 0)).x();
    const double sx1 = inverse.map(QPointF(x1, 0)).x();
    // The output size equals the strip's size on screen, so the copy lies over the page at the
    // same scale: 300 units at zoom 1.5 become 450 px.
    const std::optional<QImage> shot =
        page_shot(sx0, sy0, sx1, sy1, w, std::max(int(std::lround((sy1 - sy0) * zoom())), 1));
    if (!shot)
      return;
    // The filler starts with no height and covers the gap that opens between the top and the
    // sliding picture, where the page's own text would otherwise show through.
    auto* filler = new QWidget(vp);
    filler->setAttribute(Qt::WA_TransparentForMouseEvents);
    filler->setStyleSheet(QStringLiteral("background: #ffffff; border: none;"));
    filler->setAutoFillBackground(true);
    filler->setGeometry(x0, top, w, 0);
    auto* picture = new QLabel(vp);
    picture->setObjectName(QStringLiteral("inline_text_slide"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(QPixmap::fromImage(*shot));
    picture->setGeometry(x0, top, shot->width(), shot->height());
    filler->show();
    picture->show();
    slide_top_ = top;
    slide_left_ = x0;
    slide_filler_ = filler;
    slide_picture_ = picture;
    // New children are stacked on top, so mask and field are raised again, the field last, to keep
    // the text being edited above everything.
    if (mask_)
      mask_->raise();
    if (field_)
      field_->raise();
  }
  // With a top of 200 and a field bottom of 230 the picture moves down 31 px. When the field
  // shrinks it moves back, but never above its starting place.
  const int delta = std::max(int(std::floor(field_bottom)) + 1 - slide_top_, 0);
  slide_picture_->move(slide_left_, slide_top_ + delta);
  if (slide_filler_)
    slide_filler_->setGeometry(slide_left_, slide_top_, slide_picture_->width(), delta);
}

// Also clears the pending top, so no slide can start again until setup_live_slide gives a new one.
void InlineTextEdit::drop_live_slide() {
  slide_pending_.reset();
  delete slide_filler_.data();
  delete slide_picture_.data();
  slide_filler_ = nullptr;
  slide_picture_ = nullptr;
}

// --- where a span's editor wraps -----------------------------------------------------------

double InlineTextEdit::span_right_limit(int page_index, const QVariantMap& span) const {
  // The result is in page units, the same as the span's box, whose four values are read as left,
  // top, right and bottom.
  const PageModel* page = editor_->current_page();
  const QVariantList b = span.value(QStringLiteral("bbox")).toList();
  const double left = b.value(0).toDouble(), top = b.value(1).toDouble();
  const double right = b.value(2).toDouble(), bottom = b.value(3).toDouble();
  // Starts 12 units inside the page's right edge and is then pulled in by words on the same line:
  // a word starting at 260 sets it to 258. Without a page it is 88 units past the span.
  double limit = (page ? page->width : right + 100) - 12;
  try {
    for (const text_extract::Word& w : text_extract::page_words(*document_, page_index))
      if (w.y0 < bottom - 1 && w.y1 > top + 1 && w.x0 >= right + 2)
        limit = std::min(limit, w.x0 - 2);
  } catch (const std::exception&) {
    warn(QStringLiteral("colonna dello span non determinabile: uso il margine pagina"));
  }
  Q_UNUSED(left);
  // The span's own width must always fit: one ending at 590 on a page 595 wide would get 583 and
  // is given 591 instead.
  return std::max(limit, right + 1);
}
