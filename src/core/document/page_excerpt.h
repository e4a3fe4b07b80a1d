// A few pages of a PDF file as the working copy would have them, for a command that only
// reads those pages (their spans, their blocks): the file is read in place and only the pages
// asked for are normalized and written out, in a small PDF of their own, instead of the whole
// document being normalized and written again for PDFium.
//
// The pages are qpdf's (its walk of the page tree, repaired where the working copy's would
// be), normalized by normalize_page as the working copy's are. The excerpt also carries what
// of the catalogue changes how those pages show in a reader: the optional content (which
// layers are hidden) and the form's appearance settings (NeedAppearances, default resources
// and appearance), without the form's fields.
//
// One thread at a time (one qpdf document). Failures: PasswordError for a missing or wrong
// password, QpdfError for a file qpdf cannot read, MorvenaError when it cannot be read at all,
// ArgumentError for pages out of range.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QPDF;

class PageExcerptSource {
public:
  // Opens the file at `path` (qpdf reads it in pieces for as long as this object lives; it
  // must not change meanwhile), inherited page attributes pushed down as for the working copy.
  PageExcerptSource(const QString& path, const QString& password);
  ~PageExcerptSource();
  PageExcerptSource(const PageExcerptSource&) = delete;
  PageExcerptSource& operator=(const PageExcerptSource&) = delete;

  int page_count() const;
  // An unencrypted PDF whose page k is page first + k (0-based, first … last inclusive) as the
  // working copy has it.
  QByteArray excerpt(int first, int last);

private:
  std::unique_ptr<QPDF> pdf_;
  int count_ = 0;
};
