// The rewrite of one page's content for a redaction: every glyph whose box the marks cover is
// taken out of the text operators that show it (the glyphs after it keep their places: the
// removed glyph becomes a TJ displacement of its own advance), in the page's own content and
// in the Form XObjects it draws (a changed form becomes a private copy for that use, so other
// pages and other uses keep theirs); every image drawn under a mark has the pixels under the
// mark painted in the fill colour in its own samples (image_redactor.h), as a private copy;
// subpaths lying wholly inside a mark are removed (a subpath's fill and stroke reach no
// farther than its own box, so what is drawn outside the mark stays as it was; a subpath that
// crosses the mark's edge is kept and covered by the mark's fill). Marked-content properties
// around removed glyphs lose their /ActualText, /Alt and /E (which would carry the words).
// With hidden groups given, content marked for a hidden optional-content group (BDC /OC and
// XObjects with /OC) is removed too.
//
// Glyph boxes: the advance of the glyph by the width its font gives, and the font's descent
// to ascent; a glyph is removed when a mark covers a fifth of its box's width and half of its
// height (a mark thinner than the box, a bar through it, takes it too): neighbours whose
// boxes only touch the mark, or reach into it from the next line, stay.
//
// qpdf only; any thread (one QPDF per thread). Throws MorvenaError (translated) when text
// under a mark cannot be taken out safely: a font whose advances are unknown, text of size 0,
// an image whose data cannot be decoded; and when the content cannot be read whole. qpdf's
// own exceptions pass through (callers run inside qpdf_guard).
#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>
#include <string>
#include <vector>

namespace redaction {

class GlyphMetrics;

struct RgbColor {
  double r = 0, g = 0, b = 0; // 0..1
};

// What the rewrite of one page took out.
struct PageCounts {
  int glyphs = 0; // glyphs removed from text operators (visible or not)
  int images = 0; // image uses whose pixels were painted
  int paths = 0;  // subpaths removed
  int hidden = 0; // hidden optional content removed (marked sections and XObject uses)
};

class ContentRedactor {
public:
  // `marks` in the page's user space (PDF points, y up). `hidden_groups`: the optional
  // content groups (and membership dictionaries) whose content goes; empty keeps all.
  ContentRedactor(QPDF& pdf, std::vector<QRectF> marks, RgbColor fill,
                  std::set<QPDFObjGen> hidden_groups = {});
  ~ContentRedactor();

  // Rewrites the page's content (and the resources it names) when anything goes; returns
  // whether the page changed. `page_number` (1-based) names the page in messages.
  bool redact_page(QPDFPageObjectHelper& page, int page_number, PageCounts& counts);

private:
  struct Result {
    std::optional<std::string> content;               // the new content, when it changed
    std::map<std::string, QPDFObjectHandle> xobjects; // names added to /XObject
    std::set<std::string> dropped;                    // names no longer drawn
  };
  Result redact_content(const std::string& content, QPDFObjectHandle resources,
                        const QTransform& ctm, int depth, PageCounts& counts);
  std::optional<QPDFObjectHandle> redact_form(QPDFObjectHandle form, QPDFObjectHandle resources,
                                              const QTransform& ctm, int depth, PageCounts& counts);
  std::shared_ptr<const GlyphMetrics> metrics_of(QPDFObjectHandle font);
  bool hidden(QPDFObjectHandle oc) const;
  bool touches(const QRectF& box) const;

  QPDF& pdf_;
  std::vector<QRectF> marks_;
  RgbColor fill_;
  std::set<QPDFObjGen> hidden_groups_;
  std::map<QPDFObjGen, std::shared_ptr<const GlyphMetrics>> fonts_;
  std::vector<QPDFObjGen> form_stack_;
  int page_number_ = 0;
  int next_name_ = 0;
};

// Resources with /XObject entries added and dropped: a shallow copy of `resources` (and of
// its /XObject dictionary), so that resources shared with other pages or forms stay as they
// were. An empty `resources` gives a new dictionary.
QPDFObjectHandle resources_with(QPDFObjectHandle resources,
                                const std::map<std::string, QPDFObjectHandle>& added,
                                const std::set<std::string>& dropped);

} // namespace redaction
