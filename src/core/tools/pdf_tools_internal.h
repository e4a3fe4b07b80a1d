// The document-level steps the file tools share between their in-memory forms and the forms
// that stream a file to a file. Not for use outside core/tools.
#pragma once

#include "core/tools/pdf_tools.h"

#include <string>

class QPDF;
class QPDFWriter;

// The image work of compress_pdf done on `pdf` in place, streams that would not shrink
// left as they are. Throws QpdfError.
void compress_document(QPDF& pdf, const CompressPreset& preset);
// The writer settings of a compressed document: streams compressed, Flate recompressed,
// object streams generated.
void set_compact_writing(QPDFWriter& w);

// The passwords and permissions of a protected copy, prepared as AES-256 wants them.
struct Protection {
  std::string user;
  std::string owner;
  OwnerPassword how = OwnerPassword::Given;
  bool allow_print = true;
  bool allow_copy = true;
};
// Chooses the owner password as encrypt_pdf documents it. Throws ArgumentError for an empty
// user password, for restrictions without a distinct owner password, or a password past 127
// bytes.
Protection protection_for(const QString& user_pw, const QString& owner_pw, bool allow_print,
                          bool allow_copy);
// Sets the writer to protect its output with `p` (AES-256, random /ID); filling forms is
// allowed when the document `form` has one.
void set_protection(QPDFWriter& w, const Protection& p, bool form);
// Whether the document has form fields (a failure to tell is logged and reads as false).
bool has_form(QPDF& pdf);
