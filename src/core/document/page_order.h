// Changes of a qpdf document's page list made in one rewrite of the root's /Kids. qpdf's own
// page operations renumber every later page on each insertion or removal, so that changing
// many pages one at a time costs the page count once per page.
//
// One qpdf document per thread. Failures: what qpdf throws.
#pragma once

#include <vector>

class QPDF;
class QPDFObjectHandle;

// Puts `pages` (pages of `pdf`, each once) as the page list of `pdf` in that order, when the
// page tree is flat (it is once qpdf has inserted, moved or removed a page; this flattens it
// as those do); returns false, nothing changed, for a tree that stays of several levels.
bool replace_page_list(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages);

// Inserts `pages` (of `pdf` or of another document, copied in as QPDF::addPage does) at
// `at` (0 … page count), in order, and returns their copies in `pdf` in order. They are
// appended and then moved into place at once. When a copy fails, the pages already added are
// taken out again and the failure is rethrown.
std::vector<QPDFObjectHandle> insert_pages_at(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                                              int at);
