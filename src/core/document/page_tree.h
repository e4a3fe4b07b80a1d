// True page counts in a page tree. qpdf finds a document's pages by walking /Kids and pays
// no attention to /Count; PDFium and poppler take the root's /Count as the number of pages,
// and other readers skip whole subtrees by their /Count. A tree whose counts are wrong is
// therefore read differently by each of them, and qpdf's own page operations refuse it
// ("/Count is wrong after flattening pages tree"). The working copy mends such a tree as it
// opens, so that every reader of what it writes finds the pages qpdf found, in qpdf's order.
//
// Any thread, one qpdf document per thread. Failures as noted per function.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QPDF;

// Whether every node of the page tree of `pdf` holds in /Count the number of pages qpdf's walk
// (getAllPages) finds under it. Throws what qpdf throws for a tree it cannot walk.
bool page_counts_true(QPDF& pdf);

// Makes the counts of the page tree of `pdf` true when some are not: the tree is rebuilt as a
// single node holding every page in qpdf's order, as qpdf's own page operations leave it.
// Inherited page attributes are pushed onto the pages first, so that no page loses what it
// inherited from a node that goes. Returns whether the tree changed; a tree whose counts are
// already true is left exactly as it is. Throws what qpdf throws for a tree it cannot walk.
bool mend_page_counts(QPDF& pdf);

// The text of the warning recover_lost_pages adds to the document's warnings.
extern const char* const RECOVERED_PAGES_WARNING;

// Finds again the pages of a tree whose nodes lost their /Kids (a damaged key, a missing or
// broken array): the pages and nodes that name such a node as their /Parent stand for its
// kids, in the order of their object numbers, which is the order writers number pages in.
// Runs only when the root has no /Kids array, or when qpdf repaired the file and its walk
// finds fewer pages than the root's /Count claims; when more pages are found than qpdf's
// walk, the tree is rebuilt as one node holding them (attributes they inherited carried onto
// each page), a warning RECOVERED_PAGES_WARNING is added to `pdf`'s warnings, and the count of
// pages found again is returned (0: nothing changed). Never throws: a tree it cannot mend is
// left as it was.
int recover_lost_pages(QPDF& pdf);

// For a command that hands the file at `path` to another reader (PDFium): nothing when its
// page counts are true and no page had to be recovered, else the document rewritten in memory
// by qpdf with its tree mended
// (unencrypted, so the reader then needs no password). qpdf reads the file in pieces, so a
// sound file is never held in memory. Nothing too whenever qpdf cannot open or walk the file:
// the reader's own failure then says what is wrong. Never throws.
std::optional<QByteArray> mended_page_tree_copy(const QString& path, const QString& password = {});
