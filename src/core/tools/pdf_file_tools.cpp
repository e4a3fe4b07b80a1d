// The file tools that stream a file to a file: neither the input nor the output is ever held
// whole in memory, so a large scan costs about the memory of the document's objects.
#include "core/document/output_check.h"
#include "core/document/page_tree.h"
#include "core/document/qpdf_io.h"
#include "core/document/structure_carry.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/platform/log.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/pdf_tools_internal.h"

#include <QFileInfo>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

int page_count(QPDF& pdf) {
  int count = 0;
  qpdf_guard([&] { count = static_cast<int>(pdf.getAllPages().size()); });
  return count;
}

} // namespace

CompressedFile compress_file(const QString& in_path, const QString& password,
                             const QString& preset_name, const QString& out_path) {
  const CompressPreset& preset = compress_preset(preset_name);
  check_output_is_not_input(out_path, {in_path});
  CompressedFile result;
  result.before = QFileInfo(in_path).size();
  std::unique_ptr<QPDF> pdf = open_qpdf_file(in_path, password, /*push_inherited*/ false);
  qpdf_guard([&] {
    result.was_protected = pdf->isEncrypted();
    result.signatures = signed_field_count(*pdf);
    mend_page_counts(*pdf); // what is written counts its pages right for every reader
  });
  const int pages = page_count(*pdf);
  require_pages(pages); // not even as a copy of the input
  compress_document(*pdf, preset);
  const QString check_password = result.was_protected ? password : QString();
  {
    StreamedOutput out(out_path);
    write_qpdf_to(
        *pdf,
        [&](QPDFWriter& w) {
          // A protected input keeps its method, passwords and permissions; a plain one gets
          // the /ID from its content (the same input always gives the same bytes).
          w.setPreserveEncryption(result.was_protected);
          if (!result.was_protected)
            w.setDeterministicID(true);
          set_compact_writing(w);
        },
        out);
    if (out.size() <= result.before) {
      verify_output_file(out.staging_path(), pages, {}, check_password);
      result.after = out.size();
      out.commit();
      return result;
    }
  }
  // Object streams and the new cross-reference can still outweigh what was saved on a file
  // that was already tight: the input is then the better result.
  warn(QStringLiteral("compressione senza guadagno: documento lasciato com'era"));
  pdf.reset();
  StreamedOutput out(out_path);
  out.write_file(in_path);
  out.finish();
  result.after = out.size();
  result.kept_input = true;
  out.commit();
  return result;
}

ProtectedFile encrypt_file(const QString& in_path, const QString& input_password,
                           const QString& out_path, const QString& user_pw, const QString& owner_pw,
                           bool allow_print, bool allow_copy) {
  const Protection protection = protection_for(user_pw, owner_pw, allow_print, allow_copy);
  check_output_is_not_input(out_path, {in_path});
  std::unique_ptr<QPDF> pdf = open_qpdf_file(in_path, input_password, /*push_inherited*/ false);
  bool owner_matched = true;
  qpdf_guard([&] {
    owner_matched = !pdf->isEncrypted() || pdf->ownerPasswordMatched();
    mend_page_counts(*pdf);
  });
  if (!owner_matched)
    throw OwnerPasswordError();
  ProtectedFile result;
  result.how = protection.how;
  result.pages = page_count(*pdf);
  require_pages(result.pages);
  const bool form = has_form(*pdf);
  StreamedOutput out(out_path);
  write_qpdf_to(
      *pdf, [&](QPDFWriter& w) { set_protection(w, protection, form); }, out);
  // The protected copy must open with the new user password and hold every page.
  verify_output_file(out.staging_path(), result.pages, {}, user_pw);
  out.commit();
  return result;
}
