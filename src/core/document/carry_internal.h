// Pieces shared by the structure carry (structure_carry.cpp, outline_carry.cpp). Internal to
// core/document.
#pragma once

#include <QVariantList>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

namespace carry {

// One copy of a source page in the target: the target page, the source page and the source
// page's annotations (taken off the source page before it was copied).
struct CopiedPage {
  QPDFObjectHandle target_page;
  QPDFObjectHandle source_page;
  QPDFObjectHandle source_annots;
};

// Source page (by object) → its first copy in the target.
using PageMap = std::map<QPDFObjGen, QPDFObjectHandle>;

// Any object of `source` copied into `target` (a direct one is made indirect first in
// `source`, which the carry owns).
QPDFObjectHandle copy_in(QPDF& target, QPDF& source, QPDFObjectHandle obj);

// A direct scalar of one document fit to be put into another (qpdf ties even direct objects
// read from a file to their document).
QPDFObjectHandle detached(QPDFObjectHandle scalar);

// An explicit destination [page /Kind …] of the source rewritten for the target, or null
// when its page was not copied.
QPDFObjectHandle remap_dest(QPDFObjectHandle dest, const PageMap& pages);
// The explicit destination an outline item or named destination value stands for: an
// array, the /D of a dictionary; null otherwise.
QPDFObjectHandle explicit_dest(QPDFObjectHandle value);

// `base` when unused, else base_1, base_2, … (the first free one); the result is taken.
std::string unique_name(const std::string& base, std::map<std::string, int>& counters,
                        const std::function<bool(const std::string&)>& taken);

// Outline of `source` restricted to the copied pages, appended after the target's own.
void carry_outline(QPDF& target, QPDF& source, const PageMap& pages);
// Named destinations of copied pages (name tree and the old /Dests dictionary); names
// already used in the target are renamed and the links of the copied pages follow.
void carry_named_dests(QPDF& target, QPDF& source, const PageMap& pages,
                       const std::vector<CopiedPage>& copied);

} // namespace carry
