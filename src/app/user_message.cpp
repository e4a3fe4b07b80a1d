/*
 * Rethrows a captured exception to learn its type and picks the text to show for it, with qpdf's
 * wording trimmed by technical_detail().
 */
#include "app/user_message.h"

#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/log.h"

QString technical_detail(const QString& qpdf_text) { return without_qpdf_source_name(qpdf_text); }

QString user_message(std::exception_ptr e) noexcept {
  // The function is noexcept, so a failure while building the text, such as lack of memory, would
  // end the program; the outer handler answers "?" instead.
  try {
    try {
      if (e)
        std::rethrow_exception(e);
    } catch (const PasswordError&) {
      return ::tr("Password errata");
    } catch (const QpdfError& error) {
      return fill(::tr("Il file non è un PDF oppure è danneggiato in modo irreparabile."
                       "\n\nDettaglio tecnico:\n{}"),
                  {technical_detail(error.message())});
    } catch (...) {
    }
    return exception_message(e);
  } catch (...) {
    return QStringLiteral("?");
  }
}
