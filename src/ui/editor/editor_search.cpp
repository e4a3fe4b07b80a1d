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

using textextract::Word;

// --- the bar ------------------------------------------------------------------------------

_SearchBar::_SearchBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("search_bar"));
  setAttribute(Qt::WA_StyledBackground, true);
  setAutoFillBackground(true);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(8, 5, 6, 5);
  lay->setSpacing(4);
  field = new QLineEdit(this);
  field->setPlaceholderText(::tr("Trova nel documento…"));
  count = new QLabel(this);
  auto button = [this](const char* text, const char* tip) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(::tr(tip));
    return b;
  };
  prev = button("▲", "Risultato precedente (Shift+Invio)");
  next = button("▼", "Risultato successivo (Invio)");
  close = button("✕", "Chiudi (Esc)");
  lay->addWidget(field);
  lay->addWidget(count);
  lay->addWidget(prev);
  lay->addWidget(next);
  lay->addWidget(close);
  connect(prev, &QToolButton::clicked, this, [this] { emit stepRequested(-1); });
  connect(next, &QToolButton::clicked, this, [this] { emit stepRequested(+1); });
  connect(close, &QToolButton::clicked, this, [this] { emit closeRequested(); });
  field->installEventFilter(this);
  applica_tema();
}

void _SearchBar::applica_tema() {
  using theme::colore;
  setStyleSheet(QStringLiteral("#search_bar { background: %1; border: 1px solid %2; "
                               "border-radius: 6px; }"
                               "#search_bar QLineEdit { background: %3; border: 1px solid %2; "
                               "border-radius: 4px; padding: 3px 6px; min-width: 220px; }"
                               "#search_bar QToolButton { border: none; padding: 2px 6px; }"
                               "#search_bar QLabel { border: none; color: %4; }")
                    .arg(colore(QStringLiteral("bg_alt")), colore(QStringLiteral("border")),
                         colore(QStringLiteral("field")), colore(QStringLiteral("fg_dim"))));
}

bool _SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field && event->type() == QEvent::KeyPress) {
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

void _SearchBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit closeRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- the feature --------------------------------------------------------------------------

namespace {

QGraphicsRectItem* add_rect(QGraphicsScene* scene, const QRectF& r, QColor fill) {
  auto* item = scene->addRect(r.adjusted(-1, -1, 1, 1), Qt::NoPen, QBrush(fill));
  item->setZValue(Z_SEARCH);
  return item;
}

void remove_rects(QGraphicsScene* scene, QList<QGraphicsRectItem*>& rects) {
  for (QGraphicsRectItem* r : rects) {
    if (r->scene() == scene)
      scene->removeItem(r);
    delete r;
  }
  rects.clear();
}

} // namespace

TextSearch::TextSearch(EditorWidget* editor) : QObject(editor), _ed(editor) {
  _timer.setSingleShot(true);
  _timer.setInterval(SEARCH_DELAY_MS);
  connect(&_timer, &QTimer::timeout, this, [this] {
    if (_bar)
      search_run(_bar->field->text());
  });
  EditorHooks& h = _ed->hooks;
  auto prev_leaving = h.leaving_page;
  h.leaving_page = [this, prev_leaving] {
    clear_selection();
    clear_marks();
    if (prev_leaving)
      prev_leaving();
  };
  auto prev_base = h.base_changed;
  h.base_changed = [this, prev_base](const QString& page_id) {
    _cache_valid = false;
    _words.clear();
    clear_selection();
    if (prev_base)
      prev_base(page_id);
  };
  h.clear_text_selection = [this] { clear_selection(); };
  h.textsel_press = [this](const QPointF& p) { _press(p); };
  h.textsel_move = [this](const QPointF& p) { _move(p); };
  h.textsel_release = [this](const QPointF& p) { _release(p); };
  h.textsel_dragging = [this] { return _anchor.has_value(); };
  h.copy_selection = [this] { return copy_selection(); };
  h.open_search = [this] { open_search(); };
  // The viewport, not the editor: the editor's own resize event comes before the viewport
  // has its new width.
  _ed->viewport()->installEventFilter(this);
}

bool TextSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _ed->viewport() && event->type() == QEvent::Resize && _bar && _bar->isVisible())
    _place_bar();
  return QObject::eventFilter(watched, event);
}

void TextSearch::applica_tema() {
  if (_bar)
    _bar->applica_tema();
}

// --- words --------------------------------------------------------------------------------

const QList<Word>& TextSearch::words() {
  const PdfDocument* doc = _ed->docmodel;
  const int index = _ed->current_index();
  if (!doc || index < 0) {
    _words.clear();
    _cache_valid = false;
    return _words;
  }
  if (!_cache_valid || _cache_page != _ed->current_page_id || _cache_gen != doc->generation) {
    try {
      _words = textextract::page_words(*doc, index);
    } catch (const std::exception&) {
      _words.clear();
    }
    _cache_page = _ed->current_page_id;
    _cache_gen = doc->generation;
    _cache_valid = true;
  }
  return _words;
}

int TextSearch::nearest_word(const QPointF& p) {
  const QList<Word>& ws = words();
  int best = -1;
  double best_score = 0;
  for (qsizetype i = 0; i < ws.size(); ++i) {
    const Word& w = ws.at(i);
    const double dx = std::max({0.0, w.x0 - p.x(), p.x() - w.x1});
    const double dy = std::max({0.0, w.y0 - p.y(), p.y() - w.y1});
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

// --- selection ----------------------------------------------------------------------------

void TextSearch::clear_selection() {
  remove_rects(_ed->editor_scene(), _sel_rects);
  _range.reset();
  _anchor.reset();
}

void TextSearch::_press(const QPointF& p) {
  clear_selection();
  const int i = nearest_word(p);
  if (i >= 0) {
    _anchor = i;
    _range = std::make_pair(i, i);
    _show_selection();
  }
}

void TextSearch::_move(const QPointF& p) {
  if (!_anchor)
    return;
  const int i = nearest_word(p);
  if (i >= 0) {
    _range = std::make_pair(*_anchor, i);
    _show_selection();
  }
}

void TextSearch::_release(const QPointF&) {
  if (!_anchor)
    return;
  _anchor.reset();
  if (_range) {
    const int n = std::abs(_range->second - _range->first) + 1;
    emit _ed->statusMessage(
        fill(::tr("{} parole selezionate — Ctrl+C per copiare"), {QString::number(n)}));
  }
}

void TextSearch::_show_selection() {
  remove_rects(_ed->editor_scene(), _sel_rects);
  if (!_range)
    return;
  const QList<Word>& ws = words();
  const int a = std::min(_range->first, _range->second);
  const int b = std::min<int>(std::max(_range->first, _range->second), int(ws.size()) - 1);
  QRectF group;
  for (int i = a; i <= b; ++i) {
    const Word& w = ws.at(i);
    if (i > a && w.same_line(ws.at(i - 1))) {
      group = group.united(w.box());
      continue;
    }
    if (i > a)
      _sel_rects.append(add_rect(_ed->editor_scene(), group, QColor(80, 140, 255, 80)));
    group = w.box();
  }
  if (a <= b)
    _sel_rects.append(add_rect(_ed->editor_scene(), group, QColor(80, 140, 255, 80)));
}

QString TextSearch::selected_pdf_text() const {
  if (!_range)
    return {};
  const int a = std::min(_range->first, _range->second);
  const int b = std::min<int>(std::max(_range->first, _range->second), int(_words.size()) - 1);
  QString out;
  for (int i = a; i <= b; ++i) {
    if (i > a)
      out += _words.at(i).same_line(_words.at(i - 1)) ? QStringLiteral(" ") : QStringLiteral("\n");
    out += _words.at(i).text;
  }
  return out;
}

bool TextSearch::copy_selection() {
  const QString text = selected_pdf_text();
  if (text.isEmpty())
    return false;
  QApplication::clipboard()->setText(text);
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  const auto pieces = text.split(ws, Qt::SkipEmptyParts).size();
  emit _ed->statusMessage(fill(::tr("Copiate {} parole negli appunti"), {QString::number(pieces)}));
  return true;
}

// --- search -------------------------------------------------------------------------------

void TextSearch::open_search() {
  if (!_ed->docmodel || !_ed->docmodel->is_open())
    return;
  if (!_bar) {
    _bar = new _SearchBar(_ed);
    connect(_bar->field, &QLineEdit::textChanged, this, [this] { _timer.start(); });
    connect(_bar, &_SearchBar::stepRequested, this, [this](int d) { search_step(d); });
    connect(_bar, &_SearchBar::closeRequested, this, [this] { close_search(); });
  }
  _bar->show();
  _bar->raise();
  _place_bar();
  _bar->field->setFocus();
  _bar->field->selectAll();
}

void TextSearch::_place_bar() {
  _bar->adjustSize();
  _bar->move(_ed->viewport()->width() - _bar->width() - 18, 10);
}

void TextSearch::clear_marks() { remove_rects(_ed->editor_scene(), _marks); }

void TextSearch::close_search() {
  _timer.stop();
  if (_bar)
    _bar->hide();
  clear_marks();
  _matches.clear();
  _pos = -1;
  _ed->setFocus();
}

void TextSearch::search_run(const QString& text) {
  clear_marks();
  _matches.clear();
  _pos = -1;
  const QString query = text.trimmed();
  if (query.isEmpty()) {
    _update_label();
    return;
  }
  try {
    _matches = textextract::search(*_ed->docmodel, query);
  } catch (const std::exception&) {
    _matches.clear();
  }
  _search_gen = _ed->docmodel->generation;
  if (!_matches.isEmpty())
    search_step(+1);
  else
    _update_label();
}

void TextSearch::search_step(int delta) {
  if (!_bar)
    return;
  if (_ed->docmodel && _ed->docmodel->generation != _search_gen) {
    search_run(_bar->field->text());
    return;
  }
  if (_matches.isEmpty())
    return;
  const int n = static_cast<int>(_matches.size());
  _pos = ((_pos + delta) % n + n) % n;
  clear_marks();
  const textextract::Hit cur = _matches.at(_pos);
  _ed->goto_page(cur.page);
  for (int i = 0; i < n; ++i) {
    const textextract::Hit& h = _matches.at(i);
    if (h.page != cur.page)
      continue;
    _marks.append(add_rect(_ed->editor_scene(), h.box,
                           i == _pos ? QColor(255, 140, 0, 120) : QColor(255, 215, 0, 80)));
  }
  _ed->centerOn(cur.box.center());
  _update_label();
}

void TextSearch::_update_label() {
  if (!_bar)
    return;
  if (_bar->field->text().trimmed().isEmpty())
    _bar->count->clear();
  else if (_matches.isEmpty())
    _bar->count->setText(::tr("nessun risultato"));
  else
    _bar->count->setText(
        fill(::tr("{} di {}"), {QString::number(_pos + 1), QString::number(_matches.size())}));
}
