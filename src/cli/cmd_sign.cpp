// morvena-cli sign: a PAdES signature with a PKCS#12 identity, appended as a new revision.
#include "cli/cli.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/file_io.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"

#include <QJsonObject>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// Refuses a protected input before anything else: a protected document is not signed (the
// signed copy could not stay protected), whatever password would open it.
void refuse_protected(const QString& path, const QByteArray& pdf) {
  bool encrypted = false;
  try {
    encrypted = open_qpdf(pdf, {}, /*push_inherited*/ false)->isEncrypted();
  } catch (const PasswordError&) {
    encrypted = true;
  } catch (const std::exception&) {
    return; // the signer's own opening says what is wrong
  }
  if (encrypted)
    throw MorvenaError(fill(::tr("{}: il file è protetto da password e un documento cifrato non "
                                 "può essere firmato: rimuovi prima la protezione (unprotect)"),
                            {path}));
}

// The page's size in points (the MediaBox), for the default box of a visible signature.
QSizeF page_size(const QByteArray& pdf, int index) {
  try {
    std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*doc).getAllPages();
    if (index < 0 || index >= int(pages.size()))
      throw MorvenaError(cli::page_out_of_range(index + 1, int(pages.size())));
    const QPDFObjectHandle::Rectangle m = pages[size_t(index)].getMediaBox().getArrayAsRectangle();
    return QSizeF(m.urx - m.llx, m.ury - m.lly);
  } catch (const MorvenaError&) {
    throw;
  } catch (const std::exception& e) {
    throw MorvenaError(QString::fromUtf8(e.what()));
  }
}

int run(const QStringList& argv) {
  const cli::Args args =
      cli::parse(argv, {QStringLiteral("-o"), QStringLiteral("--p12"), QStringLiteral("--password"),
                        QStringLiteral("--password-file"), QStringLiteral("--field"),
                        QStringLiteral("--reason"), QStringLiteral("--location"),
                        QStringLiteral("--visible-page")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString out = args.required(QStringLiteral("-o"));
  const QString p12_path = args.required(QStringLiteral("--p12"));
  if (args.has(QStringLiteral("--password")) && args.has(QStringLiteral("--password-file")))
    throw cli::UsageError(QStringLiteral("give --password or --password-file, not both"));
  const int visible = args.integer(QStringLiteral("--visible-page"), 0);
  if (args.has(QStringLiteral("--visible-page")) && visible < 1)
    throw cli::UsageError(QStringLiteral("--visible-page needs a page number from 1"));

  QString password = args.value(QStringLiteral("--password"));
  if (args.has(QStringLiteral("--password-file"))) {
    QByteArray raw = cli::read_input(args.value(QStringLiteral("--password-file")));
    // One line: the trailing line break of an editor is not part of the password.
    while (raw.endsWith('\n') || raw.endsWith('\r'))
      raw.chop(1);
    password = QString::fromUtf8(raw);
    raw.fill('\0');
  }
  const QByteArray src = cli::read_input(args.positional.at(0));
  refuse_protected(args.positional.at(0), src);
  const QByteArray identity = cli::read_input(p12_path);

  SignOptions options;
  if (args.has(QStringLiteral("--field")))
    options.field_name = args.value(QStringLiteral("--field"));
  options.reason = args.value(QStringLiteral("--reason"));
  options.location = args.value(QStringLiteral("--location"));
  if (visible >= 1) {
    // The window's box: 170 × 50 points, 40 points from the right and bottom edges.
    const QSizeF size = page_size(src, visible - 1);
    options.visible_page = visible - 1;
    options.visible_rect = QRectF(QPointF(size.width() - 210, size.height() - 90),
                                  QPointF(size.width() - 40, size.height() - 40));
  }
  const QByteArray signed_pdf = sign_pdf(src, identity, password, options);
  write_file_atomic(out, signed_pdf);
  QJsonObject result;
  result.insert(QStringLiteral("output"), out);
  result.insert(QStringLiteral("size"), qint64(signed_pdf.size()));
  cli::print_json(result);
  return 0;
}

const cli::CliRegistration
    reg("sign", "sign a PDF (PAdES, CAdES detached, SHA-256) with a PKCS#12 identity",
        "usage: morvena-cli sign IN.pdf --p12 ID.p12 [--password-file F | --password PW]\n"
        "       [--field NAME] [--reason R] [--location L] [--visible-page N] -o OUT.pdf\n"
        "The signature is appended as a new revision: IN.pdf's bytes stay unchanged at the\n"
        "start of OUT.pdf, so earlier signatures stay valid. --password-file reads the\n"
        "password from the file's first line (safer than --password, which other local\n"
        "users can see in the process list). The field is named \"Firma\" unless --field\n"
        "names it; a name already taken gets \"_2\", \"_3\"... Without --visible-page the\n"
        "signature is invisible; with it, a 170 x 50 point box sits 40 points from the\n"
        "right and bottom edges of page N. Prints {\"output\": OUT, \"size\": bytes}.",
        &run);

} // namespace
