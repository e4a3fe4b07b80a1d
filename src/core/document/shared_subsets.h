// Text edits write the catalogue fonts they need as subsets that keep the catalogue font's
// glyph ids, marked with the font and file they come from (core/text/page_font_sharing.h).
// Two such subsets of one mark draw every glyph id they share alike, so any of them can stand
// for another whose characters it covers. The text layer makes each new subset cover what the
// document's earlier ones of that mark cover; once the page that carries it is in the
// document, every page's resource naming an earlier one is pointed at it, and the document
// keeps a single subset of that font instead of one per edited page.
//
// Plain functions on a qpdf document, its thread; they throw qpdf's exceptions.
#pragma once

#include <QByteArray>
#include <QString>
#include <qpdf/QPDF.hh>
#include <vector>

// The embedded programs of the distinct fonts marked `mark` that the pages' own font
// resources name, in page order. Empty for an empty mark.
std::vector<QByteArray> shared_subset_programs(QPDF& pdf, const QString& mark);

// Points every page's font resource naming a font of the same mark as one of `page`'s marked
// fonts, whose characters that font covers, at `page`'s font.
void join_shared_subsets(QPDF& pdf, QPDFObjectHandle page);
