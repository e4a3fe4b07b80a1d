// morvena-cli sign: a PAdES signature with a PKCS#12 identity, appended as a new revision.
#include "cli/cli.h"
#include "cli/revision_output.h"
#include "core/document/qpdf_io.h"
#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/pades_sign.h"
#include "core/signing/signature_verify.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// Refuses a protected input before anything else: a protected document is not signed (the
// signed copy could not stay protected), whatever password would open it.
void refuse_protected(const QString& path, const QByteArray& pdf) {
  // Set in two ways: by asking a document that opened, or by the password error of one that did
  // not.
  bool encrypted = false;
  try {
    // Opening without a password is not proof that the file is unprotected: one with an empty user
    // password opens too, so isEncrypted is still asked. Inherited page attributes play no part in
    // the answer and are not pushed down.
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

// The page's size in points as it is shown (its crop box, turned by /Rotate), for the
// default box of a visible signature.
QSizeF page_size(const QByteArray& pdf, int index) {
  // Opens the bytes anew and serves two callers: one needs the size, the other only the error for
  // a page that does not exist.
  try {
    std::unique_ptr<QPDF> doc = open_qpdf(pdf, {});
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*doc).getAllPages();
    if (index < 0 || index >= int(pages.size()))
      throw MorvenaError(cli::page_out_of_range(index + 1, int(pages.size())));
    // qpdf falls back to the media box when a page has no crop box.
    const QPDFObjectHandle::Rectangle m = pages[size_t(index)].getCropBox().getArrayAsRectangle();
    QPDFObjectHandle rotate = pages[size_t(index)].getAttribute("/Rotate", false);
    // Brings any whole number into 0 to 359, negatives included: -90 gives -90, then 270, and 450
    // gives 90. The 360 is added because the C++ remainder keeps the sign. A missing or
    // non-integer /Rotate counts as no turn.
    const long long turn = rotate.isInteger() ? ((rotate.getIntValue() % 360) + 360) % 360 : 0;
    // The absolute values allow for a box whose corners are stored in the opposite order.
    const QSizeF size(std::abs(m.urx - m.llx), std::abs(m.ury - m.lly));
    // A quarter turn swaps the sides: 595 by 842 at /Rotate 90 is shown as 842 by 595.
    return turn == 90 || turn == 270 ? size.transposed() : size;
  } catch (const MorvenaError&) {
    // The page range error already has its final wording and passes unchanged; the handler below
    // wraps other exceptions, such as those of qpdf, in a MorvenaError.
    throw;
  } catch (const std::exception& e) {
    throw MorvenaError(QString::fromUtf8(e.what()));
  }
}

// Checks most options, reads the password and input files, fills a SignOptions and passes
// everything to sign_pdf. The output is written only from the finished signed bytes, so a failure
// while signing leaves it untouched. The input is read once, and the protection check, the page
// size and the signature all use those same bytes.
int run(const QStringList& argv) {
  const cli::Args args = cli::parse(
      argv, {QStringLiteral("-o"), QStringLiteral("--p12"), QStringLiteral("--password"),
             QStringLiteral("--password-file"), QStringLiteral("--field"),
             QStringLiteral("--reason"), QStringLiteral("--location"),
             QStringLiteral("--visible-page"), QStringLiteral("--level"), QStringLiteral("--tsa"),
             QStringLiteral("--certify"), QStringLiteral("--rect"), QStringLiteral("--image")});
  if (args.positional.size() != 1)
    throw cli::UsageError(QStringLiteral("expected one input PDF"));
  const QString out = args.required(QStringLiteral("-o"));
  const QString p12_path = args.required(QStringLiteral("--p12"));
  if (args.has(QStringLiteral("--password")) && args.has(QStringLiteral("--password-file")))
    throw cli::UsageError(QStringLiteral("give --password or --password-file, not both"));
  // 0 stands for an invisible signature. Given values below 1 are refused, so later code can test
  // the number alone.
  const int visible = args.integer(QStringLiteral("--visible-page"), 0);
  if (args.has(QStringLiteral("--visible-page")) && visible < 1)
    throw cli::UsageError(QStringLiteral("--visible-page needs a page number from 1"));

  const QString level = args.value(QStringLiteral("--level"), QStringLiteral("B-B"));
  static const QMap<QString, PadesLevel> levels{{QStringLiteral("B-B"), PadesLevel::B_B},
                                                {QStringLiteral("B-T"), PadesLevel::B_T},
                                                {QStringLiteral("B-LT"), PadesLevel::B_LT},
                                                {QStringLiteral("B-LTA"), PadesLevel::B_LTA}};
  // Case does not matter: "b-lt" is accepted. The lookup further down must upper-case the text in
  // the same way, because value() returns a default level for an unknown key instead of failing.
  if (!levels.contains(level.toUpper()))
    throw cli::UsageError(QStringLiteral("--level takes B-B, B-T, B-LT or B-LTA"));
  // Here too 0 means the option was not given, and it is passed on to SignOptions as such.
  const int certify = args.integer(QStringLiteral("--certify"), 0);
  if (args.has(QStringLiteral("--certify")) && (certify < 1 || certify > 3))
    throw cli::UsageError(QStringLiteral("--certify takes 1, 2 or 3"));

  QString password = args.value(QStringLiteral("--password"));
  if (args.has(QStringLiteral("--password-file"))) {
    QByteArray raw = cli::read_input(args.value(QStringLiteral("--password-file")));
    // One line: the trailing line break of an editor is not part of the password.
    while (raw.endsWith('\n') || raw.endsWith('\r'))
      raw.chop(1);
    // Decoding has to come before the fill below, which overwrites the bytes read from the file.
    password = QString::fromUtf8(raw);
    raw.fill('\0');
  }
  const QByteArray src = cli::read_input(args.positional.at(0));
  // Runs before the identity is read, so a protected input is reported ahead of any problem with
  // the PKCS#12 file.
  refuse_protected(args.positional.at(0), src);
  const QByteArray identity = cli::read_input(p12_path);

  SignOptions options;
  // Assigned only when given, so that otherwise the default name in SignOptions remains.
  if (args.has(QStringLiteral("--field")))
    options.field_name = args.value(QStringLiteral("--field"));
  options.reason = args.value(QStringLiteral("--reason"));
  options.location = args.value(QStringLiteral("--location"));
  options.level = levels.value(level.toUpper());
  options.certify = certify;
  options.tsa_url = cli::tsa_option(args);
  if (args.has(QStringLiteral("--rect")) && visible < 1)
    throw cli::UsageError(QStringLiteral("--rect needs --visible-page"));
  if (args.has(QStringLiteral("--image")))
    options.picture = cli::read_input(args.value(QStringLiteral("--image")));
  if (visible >= 1 && args.has(QStringLiteral("--rect"))) {
    const QStringList parts = args.value(QStringLiteral("--rect")).split(QLatin1Char(','));
    QList<double> v;
    for (const QString& part : parts) {
      bool ok = false;
      // Spaces around a number are allowed: "10, 20, 180, 70" is read like the same list without
      // them.
      const double x = part.trimmed().toDouble(&ok);
      if (!ok || !cli::is_coordinate(x))
        throw cli::UsageError(QStringLiteral("--rect takes X0,Y0,X1,Y1 in points"));
      v.append(x);
    }
    // The count is tested first because the comparisons index up to v[3]. Corners are not swapped
    // into order here: 180,20,10,70 is refused.
    if (v.size() != 4 || v[2] <= v[0] || v[3] <= v[1])
      throw cli::UsageError(QStringLiteral("--rect takes X0,Y0,X1,Y1 with X1 > X0 and Y1 > Y0"));
    // Called for its exception alone; the size it returns is not needed when the box is given.
    page_size(src, visible - 1); // the page must exist
    options.visible_page = visible - 1;
    options.visible_rect = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
  } else if (visible >= 1) {
    // The window's box: 170 × 50 points, 40 points from the right and bottom edges.
    const QSizeF size = page_size(src, visible - 1);
    // SignOptions takes the page counted from 0. On a page shown as 595 by 842 points the box runs
    // from x 385 to 555 and from y 752 to 802, measured from the top-left corner.
    options.visible_page = visible - 1;
    options.visible_rect = QRectF(QPointF(size.width() - 210, size.height() - 90),
                                  QPointF(size.width() - 40, size.height() - 40));
  }
  // Both inputs are passed as bytes already in memory, so the signer depends on no path.
  const QByteArray signed_pdf = sign_pdf(src, identity, password, options);
  cli::print_json(cli::write_revision(out, signed_pdf));
  return 0;
}

// The defaults described in this text, such as the box's size and margins and level B-B, are set
// in run; a change there has to be repeated here.
const cli::CliRegistration
    reg("sign", "sign a PDF (PAdES, CAdES detached, SHA-256) with a PKCS#12 identity",
        "usage: morvena-cli sign IN.pdf --p12 ID.p12 [--password-file F | --password PW]\n"
        "       [--field NAME] [--reason R] [--location L] [--visible-page N]\n"
        "       [--rect X0,Y0,X1,Y1] [--image PICTURE] [--level B-B|B-T|B-LT|B-LTA]\n"
        "       [--tsa URL] [--certify 1|2|3] -o OUT.pdf\n"
        "The signature is appended as a new revision: IN.pdf's bytes stay unchanged at the\n"
        "start of OUT.pdf, so earlier signatures stay valid. --password-file reads the\n"
        "password from the file's first line (safer than --password, which other local\n"
        "users can see in the process list). The field is named \"Firma\" unless --field\n"
        "names it; an empty signature field of that name in the document is the one\n"
        "signed (in its own box); a name taken otherwise gets \"_2\", \"_3\"... Without\n"
        "--visible-page the signature is invisible; with it, a 170 x 50 point box sits 40\n"
        "points from the right and bottom edges of page N as it is shown, or --rect gives\n"
        "the box in points from the shown page's top-left corner (kept inside the crop\n"
        "box, drawn upright on a turned page); --image adds a handwritten signature.\n"
        "--level B-T adds the timestamp authority's token (--tsa, or the setting tsa_url;\n"
        "https, plain http only to this machine); B-LT also the certificates' validation\n"
        "data, B-LTA also a document timestamp. --certify makes the first signature a\n"
        "certification: 1 allows no changes, 2 filling the form and signing, 3 those and\n"
        "annotations. Prints {\"output\": OUT, \"size\": bytes}.",
        &run);

} // namespace
