// Editing the page's own text in place: with the "textedit" tool a click on existing text
// opens a transparent, borderless text field right over it, in the text's own font (the
// document's embedded font when Qt can load it and it draws the text, else the catalogue
// font), size and colour, placed so that its first line sits exactly on the text's baseline:
// the click changes nothing on screen and the text simply becomes editable. A cover mask in
// the page's background colour hides the old glyphs; as the text grows the field grows and a
// copy of the page below it slides down, previewing the commit.
//
// What a click opens: one text object (a span) in the single-line editor; a whole list, or a
// run of consecutive rows of a block that share one style, in the block editor, which shows
// every row and every piece of a row in its own font and anchors each row on its baseline.
// The commit rewrites the page through core/text/text_edit.h and is one undo step on the
// editor's stack that swaps the page for its bytes before or after; cancelling touches
// nothing.
//
// Plugs into the editor through edit_text_at and commit_inline_edit, and chains leaving_page
// (an open edit is committed before the page goes) and page_content_changed (a content
// change made elsewhere cancels an open edit, whose target no longer exists).
//
// The implementation is split by job: inline_text_edit.cpp (choosing what to edit, the span
// editor, commit, cancel and the undo step), inline_text_view.cpp (fonts, width matching,
// anchoring, mask, live slide, page shots) and block_text_edit.cpp (the block editor).
//
// GUI thread only. Nothing here throws out of an event handler: a failed lookup or commit is
// logged and told in the status bar; the document stays as it was.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <optional>

class EditorWidget;
class InlineField;
class PdfDocument;
class QLabel;
class QTextEdit;
class QWidget;

class InlineTextEdit : public QObject {
  Q_OBJECT
public:
  // Owned by the editor (a child); `document` is the editor's document, changed by commits,
  // and must outlive this.
  InlineTextEdit(EditorWidget* editor, PdfDocument* document);
  ~InlineTextEdit() override;

  // --- what the window and the tests observe ---------------------------------------------
  bool is_open() const { return !field_.isNull(); }
  // The open field (a child of the editor's viewport), or nullptr.
  QTextEdit* field() const;
  // "span", "block" or "blockrun" while an edit is open, else empty.
  QString kind() const { return is_open() ? kind_ : QString(); }
  // The edit's target: the span record, or the block record; a run's rows in run_rows.
  const QVariantMap& target() const { return target_; }
  std::pair<int, int> run_rows() const { return {run_first_, run_last_}; }
  // The cover mask and the picture of the live slide (children of the viewport), or nullptr.
  QWidget* mask() const;
  QLabel* slide_picture() const { return slide_picture_; }
  // Whether the open edit holds a change of text or style not yet applied.
  bool has_changes() const;
  // The current bold / italic state of the open edit.
  bool bold() const { return style_bold_; }
  bool italic() const { return style_italic_; }

  // --- operations -------------------------------------------------------------------------
  // Commits any open edit, then opens the editor that suits the text under the scene point
  // of the shown page ("Nessun testo in questo punto" when there is none).
  void edit_text_at(const QPointF& scene_point);
  // Applies the open edit as one undo step (nothing when the text and style are unchanged)
  // and closes the field; a failure is logged and told, and leaves the document unchanged.
  void commit();
  // Closes the field without touching the document.
  void cancel();
  // Flips "bold" or "italic" of the open edit; it takes effect at the commit.
  void toggle_style(const QString& attribute);

private:
  // Choosing and opening (inline_text_edit.cpp).
  void open_span_editor(const QVariantMap& span, const QPointF& click);
  void open_block_editor(const QVariantMap& block, const QPointF& click,
                         std::optional<std::pair<int, int>> run);
  // Remembers what was opened and the style state; checks that the view did not move while
  // the field was being shown (reopening it once from the same click when it did).
  void finish_opening(const QString& kind, const QVariantMap& target, int first, int last,
                      const QPointF& click, const QPointF& baseline_scene);
  void close_field();
  void run_commit(const QString& kind, QVariantMap target, int first, int last, const QString& text,
                  const QString& hard_text, bool style_changed);

  // Shared view work (inline_text_view.cpp).
  struct EditorFont {
    QString family;
    double pixel_size = 12;
    bool bold = false;
    bool italic = false;
    bool embedded = false; // the family is the document's embedded program
  };
  EditorFont font_of(const QString& font_key, double size, const QString& raw_font,
                     const QString& text);
  std::optional<QString> embedded_family(const QString& raw_font, const QString& text);
  void apply_font_px(QFont& font, double px) const;
  QFont make_font(const EditorFont& f) const;
  static bool fit_advance(QFont& font, const QString& text, double target, bool embedded);
  std::optional<QImage> page_shot(double sx0, double sy0, double sx1, double sy1, int out_w,
                                  int out_h) const;
  void place_mask(const QRect& rect);
  void drop_mask();
  // Until the first change the field draws no glyphs and the mask shows the screen as it was
  // under it, so that the click changes no pixel; the first change gives the field its
  // colours back and the mask its plain background colour.
  void freeze();
  void unfreeze();
  void on_scene_changed();
  // Moves the field so that its first line's baseline falls on (want_x, want_y) viewport px.
  void snap_to_baseline(double want_x, double want_y, bool right_aligned);
  void snap_rows(const QList<double>& wanted);
  void setup_live_slide(int top);
  void update_live_slide(double field_bottom);
  void drop_live_slide();
  void grow();
  QString style_sheet(const QColor& color) const;
  double span_right_limit(int page_index, const QVariantMap& span) const;
  QPointF to_view(const QPointF& scene) const;
  double zoom() const;
  InlineField* make_field();

  EditorWidget* editor_;
  PdfDocument* document_;
  QPointer<InlineField> field_;
  QString kind_;
  QString page_id_;
  QVariantMap target_;
  int run_first_ = -1, run_last_ = -1;
  QString initial_text_;
  // A paragraph's rows: their line ends are the page's, soft (the text is reflowed whole);
  // only a line break typed in the field is a hard one.
  bool soft_rows_ = false;
  bool style_bold_ = false, style_italic_ = false;
  bool style_bold0_ = false, style_italic0_ = false;
  bool committing_ = false;
  bool reopening_ = false;
  bool opening_ = false; // a field is being placed: commits wait
  QPointer<QLabel> mask_;
  QColor mask_color_;
  bool frozen_ = false;
  qint64 frozen_picture_ = 0; // cache key of the page picture the frozen pixels show
  // The foreground of each stretch of the field's text while frozen: (start, length, brush).
  struct Stretch {
    int start;
    int length;
    QBrush foreground;
  };
  QList<Stretch> frozen_colours_;
  // The live slide: its top, left x and widgets (viewport pixels); the pending top until
  // the field first grows.
  int slide_top_ = 0, slide_left_ = 0;
  QPointer<QWidget> slide_filler_;
  QPointer<QLabel> slide_picture_;
  std::optional<int> slide_pending_;
  // Growth rule of the open field: the block editor's row heights (empty for a span).
  QList<double> row_heights_;
  double line_px_ = 0;
  double grow_cap_ = 0.8;
  // Qt families registered from the document's embedded programs, by a key of the program;
  // an empty string where registering failed.
  QHash<QString, QString> embedded_families_;
  QList<int> registered_fonts_;
};
