// core/forms/ reads and fills the PDF's own interactive form (AcroForm) on document bytes
// with qpdf: the field tree (this header), the listing and the filling (acroform.h) and the
// appearance writer (field_appearance.h).
//
// The walk over the field tree. Every loop is bounded (MAX_FIELD_NODES nodes of the tree,
// MAX_FIELD_LEVELS steps up through /Parent) and remembers the nodes it has met, so that
// cyclic or very deep trees of damaged files end. Nothing here throws for a malformed tree:
// what cannot be read counts as absent.
//
// Any thread; the handles belong to the caller's QPDF, which must be used by one thread.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace forms {

inline constexpr int MAX_FIELD_NODES = 5000;
inline constexpr int MAX_FIELD_LEVELS = 32;

// Field flag bits (/Ff) read here.
inline constexpr int FLAG_READ_ONLY = 1;
inline constexpr int FLAG_MULTILINE = 4096;
inline constexpr int FLAG_PASSWORD = 8192;
inline constexpr int FLAG_RADIO = 32768;
inline constexpr int FLAG_PUSH_BUTTON = 65536;
inline constexpr int FLAG_COMB = 16777216;

// The value of `key` on the node or the nearest ancestor through /Parent; a null handle
// when none has it.
QPDFObjectHandle inherited(QPDFObjectHandle node, const std::string& key);
// The inherited /Ff as an integer (0 when absent or not a number).
int inherited_flags(QPDFObjectHandle node);
// The inherited /FT without its slash ("Tx", "Btn", "Ch", "Sig"), empty when none.
QString field_type(QPDFObjectHandle node);
// The /T of the node and its ancestors, outermost first, joined with ".".
QString full_name(QPDFObjectHandle node);

// /Root/AcroForm when it is a dictionary, else a null handle.
QPDFObjectHandle acroform_of(QPDF& pdf);
// The terminal fields in depth-first pre-order of /AcroForm/Fields, each once, then those
// only the pages' /Annots reach, in page order. A node is walked into when it has /Kids and
// either no /FT of its own or a kid with a /T. A widget without /T that /Fields or /Annots
// names stands for the field that owns it (its nearest ancestor with a /T).
std::vector<QPDFObjectHandle> terminal_fields(QPDF& pdf);
// The names a new field must not take: the full name of every field of the tree and every
// leading part of it ("a.b.c" takes "a", "a.b" and "a.b.c"), push buttons included.
QSet<QString> document_field_names(QPDF& pdf);
// The widget annotations of a terminal field: its kids without /T, else the field itself.
std::vector<QPDFObjectHandle> widgets_of(QPDFObjectHandle field);
// The widget's on-state name (the key of /AP /N other than /Off) without its slash; "Yes"
// when there is none.
QString on_state(QPDFObjectHandle widget);

// Text of a value: a string as text, a name without its slash, the first element of an
// array, a number as written; "" otherwise.
QString value_text(QPDFObjectHandle value);
// The four numbers of a /Rect; false when it is not an array of four finite numbers.
bool read_rect(QPDFObjectHandle widget, double out[4]);

// Page indices of widgets, from /P or else from the pages' /Annots; built once per document.
class PageIndex {
public:
  explicit PageIndex(QPDF& pdf);
  // 0-based page index of the widget, -1 when neither its /P nor any /Annots names it.
  int of(QPDFObjectHandle widget) const;

private:
  std::map<QPDFObjGen, int> pages_;
  std::map<QPDFObjGen, int> annots_;
};

} // namespace forms
