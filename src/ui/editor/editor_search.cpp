/*
 * Adds find-in-document and mouse selection of a page's own text to the editor. The bar turns
 * typing, keys and clicks into signals, and the feature object plugs itself into the editor's
 * hooks, through which the mouse and keyboard handlers reach it. Selecting works on a cached word
 * list of the shown page: press, move and release become a range of word indices, drawn as
 * rectangles and later joined into text for the clipboard. Searching waits for a pause in typing,
 * collects hits from the whole document and steps through them, turning pages as needed. Hits and
 * words are tied to the document's generation number, and a new generation makes both be fetched
 * again.
 */
#include "ui/editor/editor_search.h"

#include "core/document/document.h"
#include "core/i18n/i18n.h"
#include "ui/editor/editor.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGraphicsRectItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using text_extract::Word;

// --- the bar ------------------------------------------------------------------------------

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("search_bar"));
  // A plain QWidget subclass paints no style sheet background without this attribute; the object
  // name above is what the sheet's #search_bar selectors match.
  setAttribute(Qt::WA_StyledBackground, true);
  setAutoFillBackground(true);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(8, 5, 6, 5);
  lay->setSpacing(4);
  field_ = new QLineEdit(this);
  field_->setPlaceholderText(::tr("Trova nel documento…"));
  count_ = new QLabel(this);
  auto button = [this](const char* text, const char* tip) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(::tr(tip));
    return b;
  };
  previous_ = button("▲", "Risultato precedente (Shift+Invio)");
  next_ = button("▼", "Risultato successivo (Invio)");
  close_ = button("✕", "Chiudi (Esc)");
  lay->addWidget(field_);
  lay->addWidget(count_);
  lay->addWidget(previous_);
  lay->addWidget(next_);
  lay->addWidget(close_);
  connect(previous_, &QToolButton::clicked, this, [this] { emit stepRequested(-1); });
  connect(next_, &QToolButton::clicked, this, [this] { emit stepRequested(+1); });
  connect(close_, &QToolButton::clicked, this, [this] { emit closeRequested(); });
  connect(field_, &QLineEdit::textChanged, this, &SearchBar::queryChanged);
  // The filter sees Return and Escape before the line edit does, so they drive the search while
  // the focus stays in the field.
  field_->installEventFilter(this);
  apply_theme();
}

QString SearchBar::query() const { return field_->text(); }

// Selecting the whole text lets the next keystroke replace a query kept from an earlier search.
void SearchBar::focus_query() {
  field_->setFocus();
  field_->selectAll();
}

void SearchBar::set_count_text(const QString& text) {
  if (text.isEmpty())
    count_->clear();
  else
    count_->setText(text);
}

// The colours are written into the sheet as text, so a theme change shows here only when this is
// called again.
void SearchBar::apply_theme() {
  using theme::role_color;
  setStyleSheet(QStringLiteral("#search_bar { background: %1; border: 1px solid %2; "
                               "border-radius: 6px; }"
                               "#search_bar QLineEdit { background: %3; border: 1px solid %2; "
                               "border-radius: 4px; padding: 3px 6px; min-width: 220px; }"
                               "#search_bar QToolButton { border: none; padding: 2px 6px; }"
                               "#search_bar QLabel { border: none; color: %4; }")
                    .arg(role_color(QStringLiteral("bg_alt")), role_color(QStringLiteral("border")),
                         role_color(QStringLiteral("field")),
                         role_color(QStringLiteral("fg_dim"))));
}

// Returning true keeps the key from the line edit. Return steps forward and Shift+Return back;
// other keys go on to normal editing.
bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      emit stepRequested(k->modifiers() & Qt::ShiftModifier ? -1 : +1);
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      emit closeRequested();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Handles Escape when the focus is elsewhere in the bar than the query field. It is not passed on,
// since the editor's own Escape would switch the tool.
void SearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit closeRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- the feature --------------------------------------------------------------------------

namespace {

// The rectangle is one unit larger than the word box on each side. The caller keeps the pointer so
// that it can remove the mark later.
QGraphicsRectItem* add_rect(QGraphicsScene* scene, const QRectF& r, QColor fill) {
  auto* item = scene->addRect(r.adjusted(-1, -1, 1, 1), Qt::NoPen, QBrush(fill));
  item->setZValue(Z_SEARCH);
  return item;
}

const QColor CURRENT_MATCH(255, 140, 0, 120);
const QColor OTHER_MATCH(255, 215, 0, 80);

// The pointers are dereferenced here, so nothing else may have deleted these rectangles before.
// Clearing the list leaves no dangling pointer for the next call.
void remove_rects(QGraphicsScene* scene, QList<QGraphicsRectItem*>& rects) {
  for (QGraphicsRectItem* r : rects) {
    if (r->scene() == scene)
      scene->removeItem(r);
    delete r;
  }
  rects.clear();
}

} // namespace

TextSearch::TextSearch(EditorWidget* editor) : QObject(editor), editor_(editor) {
  search_timer_.setSingleShot(true);
  search_timer_.setInterval(SEARCH_DELAY_MS);
  connect(&search_timer_, &QTimer::timeout, this, [this] {
    if (bar_)
      search_run(bar_->query());
  });
  // For leaving, showing, decorating and content changes, the handler already installed is
  // captured and still called from the new one. The selection, copy, open and line hooks below are
  // simply replaced.
  EditorHooks& h = editor_->hooks();
  auto prev_leaving = h.leaving_page;
  h.leaving_page = [this, prev_leaving] {
    clear_selection();
    clear_marks();
    if (prev_leaving)
      prev_leaving();
  };
  auto prev_shown = h.page_shown;
  h.page_shown = [this, prev_shown](const QString& page_id) {
    if (prev_shown)
      prev_shown(page_id);
    // In the column a page scrolled to shows the results on it, as it did as a picture.
    if (editor_->continuous() && marks_wanted() && editor_->document())
      draw_marks(editor_->document()->index_of(page_id), nullptr);
  };
  auto prev_decorate = h.decorate_page;
  h.decorate_page = [this, prev_decorate](int index, QGraphicsItem* layer) {
    if (marks_wanted())
      draw_marks(index, layer);
    if (prev_decorate)
      prev_decorate(index, layer);
  };
  auto prev_base = h.page_content_changed;
  // A selection is a pair of indices into the word list, so it cannot outlive that list and is
  // dropped with it.
  h.page_content_changed = [this, prev_base](const QString& page_id) {
    cache_valid_ = false;
    words_.clear();
    clear_selection();
    if (prev_base)
      prev_base(page_id);
  };
  h.clear_text_selection = [this] { clear_selection(); };
  h.text_selection_press = [this](const QPointF& p) { press(p); };
  h.text_selection_move = [this](const QPointF& p) { move(p); };
  h.text_selection_release = [this](const QPointF& p) { release(p); };
  // The anchor doubles as the drag flag. A press that finds no word sets none, and the editor then
  // handles the following moves and release in its ordinary way.
  h.text_selection_dragging = [this] { return selection_anchor_.has_value(); };
  h.copy_text_selection = [this] { return copy_selection(); };
  h.open_search = [this] { open_search(); };
  h.text_line_under = [this](const QRectF& swipe) { return text_line_under(swipe); };
  // The viewport, not the editor: the editor's own resize event comes before the viewport
  // has its new width.
  viewport_ = editor_->viewport();
  viewport_->installEventFilter(this);
}

bool TextSearch::eventFilter(QObject* watched, QEvent* event) {
  // The viewport outlives the editor's own destructor by a little: nothing here may reach
  // the editor before the event is known to be a resize of a live bar's view.
  if (event->type() == QEvent::Resize && watched == viewport_ && bar_ && bar_->isVisible())
    place_bar();
  return QObject::eventFilter(watched, event);
}

void TextSearch::apply_theme() {
  if (bar_)
    bar_->apply_theme();
}

// --- words --------------------------------------------------------------------------------

const QList<Word>& TextSearch::words() {
  const PdfDocument* doc = editor_->document();
  const int index = editor_->current_index();
  if (!doc || index < 0) {
    words_.clear();
    cache_valid_ = false;
    return words_;
  }
  // The list holds for one page at one generation. Callers get a reference to the cache itself, so
  // a later call may change what they hold.
  if (!cache_valid_ || cache_page_ != editor_->current_page_id() ||
      cache_generation_ != doc->generation()) {
    try {
      words_ = text_extract::page_words(*doc, index);
    } catch (const std::exception&) {
      // A failed extraction counts as a page without words and is cached like any other result, so
      // it is not tried again on every mouse move.
      words_.clear();
    }
    cache_page_ = editor_->current_page_id();
    cache_generation_ = doc->generation();
    cache_valid_ = true;
  }
  return words_;
}

// Returns the index of the word closest to the point, or -1 when none scores below 60. A point
// inside a box scores 0 and ends the search at once.
int TextSearch::nearest_word(const QPointF& p) {
  const QList<Word>& ws = words();
  int best = -1;
  double best_score = 0;
  for (qsizetype i = 0; i < ws.size(); ++i) {
    const Word& w = ws.at(i);
    const double dx = std::max({0.0, w.x0 - p.x(), p.x() - w.x1});
    const double dy = std::max({0.0, w.y0 - p.y(), p.y() - w.y1});
    // Vertical distance weighs four times as much, which keeps a drag on its line: a word 20 units
    // to the side scores 20 and beats one 6 units above, which scores 24. With no sideways
    // distance, 15 units below already scores 60 and is too far.
    const double score = dx + 4 * dy;
    if (score == 0)
      return static_cast<int>(i);
    if (best < 0 || score < best_score) {
      best = static_cast<int>(i);
      best_score = score;
    }
  }
  return best >= 0 && best_score < 60 ? best : -1;
}

QRectF TextSearch::text_line_under(const QRectF& swipe) {
  const QList<Word>& ws = words();
  // Touching edges count as crossing, so even a swipe without any height finds the words it runs
  // through.
  const auto crossed = [&swipe](const Word& w) {
    return w.x1 >= swipe.left() && w.x0 <= swipe.right() && w.y1 >= swipe.top() &&
           w.y0 <= swipe.bottom();
  };
  // The line: that of the crossed word whose middle lies nearest to the swipe's.
  const Word* nearest = nullptr;
  double best = 0;
  for (const Word& w : ws) {
    if (!crossed(w))
      continue;
    const double d = std::abs((w.y0 + w.y1) / 2 - swipe.center().y());
    if (!nearest || d < best) {
      nearest = &w;
      best = d;
    }
  }
  // Stays null when no word is crossed, and the highlight tool then adds nothing because its size
  // check fails. Only crossed words are united, so the result covers the swept part of the line
  // and not the whole line.
  QRectF line;
  if (!nearest)
    return line;
  for (const Word& w : ws)
    if (crossed(w) && w.same_line(*nearest))
      line = line.united(w.box());
  return line;
}

// --- selection ----------------------------------------------------------------------------

void TextSearch::clear_selection() {
  remove_rects(editor_->editor_scene(), selection_rects_);
  selection_range_.reset();
  selection_anchor_.reset();
}

void TextSearch::press(const QPointF& p) {
  clear_selection();
  const int i = nearest_word(p);
  if (i >= 0) {
    selection_anchor_ = i;
    selection_range_ = std::make_pair(i, i);
    show_selection();
  }
}

// The anchor stays fixed while the other end follows the pointer, so the range may run backwards,
// such as 7 to 3; its readers sort the two ends. Away from any word the last range stands.
void TextSearch::move(const QPointF& p) {
  if (!selection_anchor_)
    return;
  const int i = nearest_word(p);
  if (i >= 0) {
    selection_range_ = std::make_pair(*selection_anchor_, i);
    show_selection();
  }
}

void TextSearch::release(const QPointF&) {
  if (!selection_anchor_)
    return;
  // Ends the drag but keeps the range, which copying needs afterwards.
  selection_anchor_.reset();
  if (selection_range_) {
    // Both ends are included: a range from 7 to 3 counts 5 words.
    const int n = std::abs(selection_range_->second - selection_range_->first) + 1;
    emit editor_->statusMessage(fill(::tr_n("{} parola selezionata — Ctrl+C per copiare|"
                                            "{} parole selezionate — Ctrl+C per copiare",
                                            n),
                                     {QString::number(n)}));
  }
}

void TextSearch::show_selection() {
  remove_rects(editor_->editor_scene(), selection_rects_);
  if (!selection_range_)
    return;
  const QList<Word>& ws = words();
  const int a = std::min(selection_range_->first, selection_range_->second);
  // The upper end is held to the current list, which may be shorter than when the range was set.
  // With an empty list it becomes -1, and neither the loop nor the last append runs.
  const int b = std::min<int>(std::max(selection_range_->first, selection_range_->second),
                              int(ws.size()) - 1);
  QRectF group;
  for (int i = a; i <= b; ++i) {
    const Word& w = ws.at(i);
    // Neighbouring words on one line grow a single rectangle. A change of line draws the finished
    // group and starts another; the last group is drawn after the loop.
    if (i > a && w.same_line(ws.at(i - 1))) {
      group = group.united(w.box());
      continue;
    }
    if (i > a)
      selection_rects_.append(add_rect(editor_->editor_scene(), group, QColor(80, 140, 255, 80)));
    group = w.box();
  }
  if (a <= b)
    selection_rects_.append(add_rect(editor_->editor_scene(), group, QColor(80, 140, 255, 80)));
}

// Being const, it reads the cached words as they are and does not refresh them. Words on the same
// line are joined by a space, a new line by a line break.
QString TextSearch::selected_pdf_text() const {
  if (!selection_range_)
    return {};
  const int a = std::min(selection_range_->first, selection_range_->second);
  const int b = std::min<int>(std::max(selection_range_->first, selection_range_->second),
                              int(words_.size()) - 1);
  QString out;
  for (int i = a; i <= b; ++i) {
    if (i > a)
      out += words_.at(i).same_line(words_.at(i - 1)) ? QStringLiteral(" ") : QStringLiteral("\n");
    out += words_.at(i).text;
  }
  return out;
}

// Returns false when there is nothing to copy, so that the editor goes on handling the key itself.
bool TextSearch::copy_selection() {
  const QString text = selected_pdf_text();
  if (text.isEmpty())
    return false;
  QApplication::clipboard()->setText(text);
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  // Counts pieces between white space, not indices, so a word entry containing a blank counts as
  // two here.
  const auto pieces = text.split(ws, Qt::SkipEmptyParts).size();
  emit editor_->statusMessage(
      fill(::tr_n("Copiata {} parola negli appunti|Copiate {} parole negli appunti", pieces),
           {QString::number(pieces)}));
  return true;
}

// --- search -------------------------------------------------------------------------------

void TextSearch::open_search() {
  if (!editor_->document() || !editor_->document()->is_open())
    return;
  if (!bar_) {
    bar_ = new SearchBar(editor_);
    // Each change restarts the running timer, so the search starts only once typing has paused for
    // the whole delay.
    connect(bar_, &SearchBar::queryChanged, this, [this] { search_timer_.start(); });
    connect(bar_, &SearchBar::stepRequested, this, [this](int d) { search_step(d); });
    connect(bar_, &SearchBar::closeRequested, this, [this] { close_search(); });
  }
  bar_->show();
  bar_->raise();
  place_bar();
  bar_->focus_query();
}

void TextSearch::place_bar() {
  bar_->adjustSize();
  // Keeps 18 pixels to the right edge: in a viewport 1000 wide, a bar of 400 starts at x = 582.
  // The bar must already exist.
  bar_->move(editor_->viewport()->width() - bar_->width() - 18, 10);
}

void TextSearch::clear_marks() { remove_rects(editor_->editor_scene(), search_marks_); }

// Page numbers and boxes of hits describe the document as it was searched, so after a change of
// generation they must not be drawn.
bool TextSearch::marks_wanted() const {
  const PdfDocument* doc = editor_->document();
  return bar_ && !matches_.isEmpty() && doc && doc->generation() == search_generation_;
}

// Without a parent the marks go straight into the scene and are tracked for removal; this clears
// the earlier ones even if the index turns out negative. With a parent they are its children, are
// deleted along with it and are not tracked.
void TextSearch::draw_marks(int index, QGraphicsItem* parent) {
  if (!parent)
    clear_marks();
  if (index < 0)
    return;
  for (qsizetype i = 0; i < matches_.size(); ++i) {
    const text_extract::Hit& h = matches_.at(i);
    if (h.page != index)
      continue;
    const QColor fill = i == match_position_ ? CURRENT_MATCH : OTHER_MATCH;
    if (!parent) {
      search_marks_.append(add_rect(editor_->editor_scene(), h.box, fill));
      continue;
    }
    auto* mark = new QGraphicsRectItem(h.box.adjusted(-1, -1, 1, 1), parent);
    mark->setPen(Qt::NoPen);
    mark->setBrush(fill);
    mark->setZValue(Z_SEARCH);
    mark->setAcceptedMouseButtons(Qt::NoButton);
  }
}

void TextSearch::close_search() {
  // A search still waiting on the timer would otherwise fill the results again after the bar is
  // hidden.
  search_timer_.stop();
  if (bar_)
    bar_->hide();
  clear_marks();
  matches_.clear();
  match_position_ = -1;
  // The query stays in the field: Return after reopening searches it again, and the count
  // of the old results goes with them.
  search_generation_ = -1;
  if (bar_)
    bar_->set_count_text(QString());
  // Comes after the results are emptied, so that marks_wanted() is already false for any page
  // decorated again.
  editor_->redecorate_pages();
  editor_->setFocus();
}

void TextSearch::search_run(const QString& text) {
  clear_marks();
  matches_.clear();
  match_position_ = -1;
  const QString query = text.trimmed();
  if (query.isEmpty()) {
    update_label();
    return;
  }
  try {
    matches_ = text_extract::search(*editor_->document(), query);
  } catch (const std::exception&) {
    matches_.clear();
  }
  // Must be set before search_step() below, which would otherwise find the generations different
  // and call back here without end. It is also set after a failed search, so stepping does not
  // repeat it.
  search_generation_ = editor_->document()->generation();
  // The first result shown is the first one on the page shown or after it (round to the
  // start of the document when there is none).
  const int here = std::max(editor_->current_index(), 0);
  const auto from = std::find_if(matches_.cbegin(), matches_.cend(),
                                 [here](const text_extract::Hit& h) { return h.page >= here; });
  // One before the wanted hit, because search_step(+1) moves onto it. With hits on pages 0, 2 and
  // 5 and page 1 shown, the position becomes 0 and the step lands on 1, the hit on page 2. With
  // none further on, -1 leads to hit 0.
  match_position_ = from == matches_.cend() ? -1 : int(from - matches_.cbegin()) - 1;
  if (!matches_.isEmpty()) {
    search_step(+1);
  } else {
    editor_->redecorate_pages();
    update_label();
  }
}

void TextSearch::search_step(int delta) {
  if (!bar_)
    return;
  // Stale results are searched afresh and the requested step is dropped, since the new run picks
  // its own starting hit. Closing sets the generation to -1, which brings Return after reopening
  // here too.
  if (editor_->document() && editor_->document()->generation() != search_generation_) {
    search_run(bar_->query());
    return;
  }
  if (matches_.isEmpty())
    return;
  const int n = static_cast<int>(matches_.size());
  // The second remainder is needed because % keeps the sign in C++: from hit 0 of 3 a step back
  // gives -1, then 2, the last hit.
  match_position_ = ((match_position_ + delta) % n + n) % n;
  clear_marks();
  const text_extract::Hit cur = matches_.at(match_position_);
  // The page is turned before the marks are drawn, because the leaving_page hook clears them.
  editor_->goto_page(cur.page);
  draw_marks(cur.page, nullptr);
  editor_->centerOn(cur.box.center());
  // The pages around show their results too, the result now current among them no more.
  editor_->redecorate_pages();
  update_label();
}

// An empty query shows no text at all, not the message for no results. The position is counted
// from 0 inside and from 1 in the label.
void TextSearch::update_label() {
  if (!bar_)
    return;
  if (bar_->query().trimmed().isEmpty())
    bar_->set_count_text(QString());
  else if (matches_.isEmpty())
    bar_->set_count_text(::tr("nessun risultato"));
  else
    bar_->set_count_text(fill(::tr("{} di {}"), {QString::number(match_position_ + 1),
                                                 QString::number(matches_.size())}));
}
