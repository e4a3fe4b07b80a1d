/*
 * Builds a signed copy of a PDF in one pass: options are checked and the identity loaded, a field
 * is attached and given an appearance, and the signature dictionary is written with gaps that are
 * filled once the revision's bytes exist. The order matters, because the field needs the
 * dictionary's reference before its body is known, and the body needs the size of the reserved
 * space before anything is written. The higher levels then work on the finished bytes, each
 * appending to the result of the step before.
 */
#include "core/signing/pades_sign.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/byte_range.h"
#include "core/signing/certification.h"
#include "core/signing/cms_signer.h"
#include "core/signing/docmdp.h"
#include "core/signing/identity.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/signature_appearance.h"
#include "core/signing/signature_field.h"
#include "core/signing/timestamp_client.h"
#include "core/signing/timestamp_document.h"
#include "core/signing/validation_data.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTimeZone>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

using signing::IncrementalWriter;

QPDFObjectHandle name(const char* n) { return QPDFObjectHandle::newName(n); }

// The box is in PDF coordinates, where y grows upwards, so top() holds the lower y and bottom()
// the upper one. The array therefore comes out as x0, y0, x1, y1, rounded to two decimals.
QPDFObjectHandle array_of(const QRectF& box) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : {box.left(), box.top(), box.right(), box.bottom()})
    a.appendItem(QPDFObjectHandle::newReal(v, 2));
  return a;
}

// The local time followed by its distance from UTC. An offset of -12600 seconds gives 210 minutes
// and the suffix -03'30'; taking the absolute value first keeps the minus sign out of the digits.
// Offset zero is written as Z.
QByteArray pdf_date(const QDateTime& when) {
  const int offset = when.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  QByteArray tz = offset == 0 ? QByteArray("Z")
                              : QByteArray(offset > 0 ? "+" : "-") +
                                    QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
                                    QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
  return "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + tz;
}

// The appearance of an invisible signature: an empty form, as form readers expect one.
QPDFObjectHandle empty_appearance(QPDF& pdf) {
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, std::string());
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", name("/XObject"));
  dict.replaceKey("/Subtype", name("/Form"));
  dict.replaceKey("/BBox", array_of(QRectF()));
  return stream;
}

// The page's /Rotate (inherited), as 0, 90, 180 or 270.
int page_turn(QPDFPageObjectHelper page) {
  QPDFObjectHandle r = page.getAttribute("/Rotate", false);
  const long long v = r.isInteger() ? r.getIntValue() : 0;
  // Adding 360 before the second remainder brings negative turns into range, and the integer
  // division drops what is not a quarter turn: -90 gives 270, 450 gives 90, 100 gives 90.
  return int(((v % 360) + 360) % 360 / 90 * 90);
}

// The corners of a PDF rectangle may be given in either order; sorting them keeps width and height
// from being negative.
QRectF rect_of(const QPDFObjectHandle::Rectangle& r) {
  return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

// The dictionary as text, for set_raw_body(). The text values are rendered by qpdf, which escapes
// them, so a parenthesis in a reason cannot end the string early. contents_bytes has to be the
// same size that is later passed to fill_signature().
QByteArray signature_body(const SignOptions& options, const QString& signer_name,
                          const QDateTime& when, qsizetype contents_bytes) {
  QByteArray body = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached";
  body += " /M " + QByteArray::fromStdString(
                       QPDFObjectHandle::newString(pdf_date(when).toStdString()).unparse());
  if (!signer_name.isEmpty())
    body +=
        " /Name " + QByteArray::fromStdString(
                        QPDFObjectHandle::newUnicodeString(signer_name.toStdString()).unparse());
  if (!options.reason.isEmpty())
    body += " /Reason " +
            QByteArray::fromStdString(
                QPDFObjectHandle::newUnicodeString(options.reason.toStdString()).unparse());
  if (!options.location.isEmpty())
    body += " /Location " +
            QByteArray::fromStdString(
                QPDFObjectHandle::newUnicodeString(options.location.toStdString()).unparse());
  if (options.certify > 0)
    body += ' ' + signing::certification_reference(options.certify);
  body += ' ' + signing::byte_range_placeholder();
  body += ' ' + signing::contents_placeholder(contents_bytes) + " >>";
  return body;
}

} // namespace

// Flips the y axis: on a page of 612 by 792 with its origin at 0, a box from (100, 50) to (300,
// 80) becomes (100, 712) to (300, 742). The lower edge of the input gives the smaller y.
QRectF pdf_box_of(const QRectF& r, const QRectF& media) {
  const double ph = media.bottom() - media.top(); // upper minus lower y
  return QRectF(QPointF(media.left() + r.left(), media.top() + ph - r.bottom()),
                QPointF(media.left() + r.right(), media.top() + ph - r.top()));
}

QByteArray sign_pdf(const QByteArray& pdf, const QByteArray& pkcs12, const QString& password,
                    const SignOptions& options) {
  if (options.certify < 0 || options.certify > 3)
    throw ArgumentError(tr("livello di certificazione non valido (1, 2 o 3)"));
  const bool timestamped = options.level != PadesLevel::B_B;
  if (timestamped && options.tsa_url.isEmpty())
    throw ArgumentError(tr("serve l'indirizzo di un'autorità di marca temporale (tsa_url)"));
  const signing::Identity identity = signing::load_identity(pkcs12, password);
  // One moment serves both /M and the date drawn in the appearance, so the two cannot disagree.
  const QDateTime when = options.when.isValid() ? options.when : QDateTime::currentDateTime();
  const QString signer_name = signing::common_name(identity.cert.get());

  IncrementalWriter writer(pdf);
  QPDF& doc = writer.pdf();
  // The document's certification and signatures are looked up before a field is attached, so the
  // answers concern the input alone.
  signing::refuse_signing_if_certified_without_changes(doc);
  if (options.certify > 0 &&
      (signing::document_certification(doc).has_value() || signing::has_signatures(doc)))
    throw ArgumentError(tr("solo la prima firma di un documento può certificarlo"));

  signing::SignaturePlacement placement;
  placement.field_name = options.field_name;
  // A page without a rectangle, or a rectangle without a page, counts as neither: the placement
  // then carries no box.
  const bool visible = options.visible_page.has_value() && options.visible_rect.has_value();
  if (visible) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    const int page_index = *options.visible_page;
    // Page indexes start at 0, while the message counts from 1.
    if (page_index < 0 || page_index >= int(pages.size()))
      throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                               {QString::number(page_index + 1), QString::number(pages.size())}));
    placement.page = page_index;
    placement.rect = signing::shown_rect_to_pdf(
        *options.visible_rect,
        rect_of(pages[size_t(page_index)].getCropBox().getArrayAsRectangle()),
        page_turn(pages[size_t(page_index)]));
    if (placement.rect->isEmpty())
      throw ArgumentError(tr("il riquadro della firma è fuori dalla pagina"));
  }

  // The signature dictionary's number is reserved now; its body is written by hand so that
  // the byte range and the contents can be filled in place afterwards.
  QPDFObjectHandle signature = writer.add(QPDFObjectHandle::newDictionary());
  signing::AttachedSignature attached = signing::attach_signature(writer, signature, placement);
  QPDFObjectHandle ap;
  // The box and page come from the attached field and not from the options, since an existing
  // empty field keeps its own. Such a field can be visible even when no rectangle was asked for.
  if (attached.rect.width() > 0 && attached.rect.height() > 0) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    const int turn = page_turn(pages[size_t(attached.page)]);
    signing::AppearanceText text{signer_name, signing::signing_date_text(when), options.reason,
                                 options.location, options.picture};
    ap = signing::visible_signature_appearance(writer, attached.rect, turn, text);
    // Readers that lay the widget out again turn it with the page too.
    QPDFObjectHandle mk = attached.widget.getKey("/MK").isDictionary()
                              ? attached.widget.getKey("/MK").shallowCopy()
                              : QPDFObjectHandle::newDictionary();
    if (turn != 0)
      mk.replaceKey("/R", QPDFObjectHandle::newInteger(turn));
    else
      mk.removeKey("/R");
    if (!mk.getKeys().empty())
      attached.widget.replaceKey("/MK", mk);
  } else {
    ap = writer.add(empty_appearance(doc));
  }
  QPDFObjectHandle ap_dict = QPDFObjectHandle::newDictionary();
  ap_dict.replaceKey("/N", ap);
  attached.widget.replaceKey("/AP", ap_dict);

  if (options.certify > 0) {
    QPDFObjectHandle root = doc.getRoot();
    QPDFObjectHandle perms = QPDFObjectHandle::newDictionary();
    perms.replaceKey("/DocMDP", signature);
    root.replaceKey("/Perms", perms);
    // The catalogue already existed, so the writer has to be told about it; otherwise /Perms would
    // be missing from the new revision.
    writer.changed(root);
  }

  // Room for the CMS: a trial signature over a dummy digest gives its size (ECDSA varies by
  // a few bytes), with a margin; a timestamp token adds the authority's signature and
  // certificates.
  const qsizetype trial = signing::build_detached_cms(identity, QByteArray(32, '\0')).size();
  // A trial of 2000 bytes reserves 3024 without a timestamp and 19408 with one. The size is fixed
  // from here on, because the finished CMS goes into this space without moving the bytes around
  // it.
  const qsizetype reserved = trial + 1024 + (timestamped ? 16384 : 0);
  // Takes the place of the empty dictionary added earlier and has to be set before write() is
  // called.
  writer.set_raw_body(signature, signature_body(options, signer_name, when, reserved));
  // Stays unset at B-B, so the signature is built without a timestamp.
  signing::SignatureTimestamper timestamper;
  if (timestamped)
    timestamper = [&](const QByteArray& value) {
      // Only the SHA-256 hash of the value is passed on for the request.
      return signing::request_timestamp(
          options.tsa_url, QCryptographicHash::hash(value, QCryptographicHash::Sha256));
    };
  // The callback receives the digest and builds the real CMS with the same identity as the trial.
  // The object number tells which body in the written output holds the gaps.
  QByteArray signed_pdf = signing::fill_signature(
      writer.write(), signature.getObjectID(), reserved, [&](const QByteArray& digest) {
        return signing::build_detached_cms(identity, digest, timestamper);
      });
  // The long-term levels: the validation data in a revision of their own, then a document
  // timestamp over all of it.
  if (options.level == PadesLevel::B_LT || options.level == PadesLevel::B_LTA)
    signed_pdf = add_validation_data(signed_pdf).pdf;
  // B-LTA has passed through the branch above as well, so the bytes timestamped here already
  // contain the validation data.
  if (options.level == PadesLevel::B_LTA)
    signed_pdf = timestamp_pdf(signed_pdf, options.tsa_url);
  return signed_pdf;
}
