#include "core/signing/pades_sign.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/byte_range.h"
#include "core/signing/certification.h"
#include "core/signing/cms_signer.h"
#include "core/signing/identity.h"
#include "core/signing/incremental_writer.h"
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

QPDFObjectHandle array_of(const QRectF& box) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : {box.left(), box.top(), box.right(), box.bottom()})
    a.appendItem(QPDFObjectHandle::newReal(v, 2));
  return a;
}

QByteArray pdf_date(const QDateTime& when) {
  const int offset = when.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  QByteArray tz = offset == 0 ? QByteArray("Z")
                              : QByteArray(offset > 0 ? "+" : "-") +
                                    QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
                                    QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
  return "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + tz;
}

// A PDF literal string in WinAnsi (Latin-1 here; other characters become '?'), escaped.
QByteArray winansi_literal(const QString& text) {
  QByteArray out = "(";
  for (QChar c : text) {
    const ushort u = c.unicode();
    const char b = u < 256 ? char(u) : '?';
    if (b == '(' || b == ')' || b == '\\')
      out += '\\';
    if (u < 32)
      out += ' ';
    else
      out += b;
  }
  return out + ")";
}

// Our stamp: a thin frame and up to three lines (signer, date, reason), each shrunk to fit.
QPDFObjectHandle appearance(QPDF& pdf, double w, double h, const QStringList& lines) {
  QByteArray content;
  if (w > 0 && h > 0) {
    content += "q 0.2 0.3 0.6 RG 0.8 w 0.4 0.4 " + QByteArray::number(w - 0.8, 'f', 2) + ' ' +
               QByteArray::number(h - 0.8, 'f', 2) + " re S Q\n";
    const double line_h = h / 3.0;
    double y = h - line_h * 0.75;
    for (const QString& line : lines) {
      // Helvetica's average advance is about half the size: keep the line inside the box.
      const double fit = (w - 8) / std::max<qsizetype>(1, line.size()) / 0.52;
      const double size = std::max(3.0, std::min({line_h * 0.7, fit, 10.0}));
      content += "BT 0 0 0 rg /Helv " + QByteArray::number(size, 'f', 2) + " Tf 4 " +
                 QByteArray::number(y, 'f', 2) + " Td " + winansi_literal(line) + " Tj ET\n";
      y -= line_h;
    }
  }
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content.toStdString());
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", name("/XObject"));
  dict.replaceKey("/Subtype", name("/Form"));
  dict.replaceKey("/BBox", array_of(QRectF(QPointF(0, 0), QPointF(w, h))));
  QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
  font.replaceKey("/Type", name("/Font"));
  font.replaceKey("/Subtype", name("/Type1"));
  font.replaceKey("/BaseFont", name("/Helvetica"));
  font.replaceKey("/Encoding", name("/WinAnsiEncoding"));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/Helv", font);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  dict.replaceKey("/Resources", resources);
  return stream;
}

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
  const QDateTime when = options.when.isValid() ? options.when : QDateTime::currentDateTime();
  const QString signer_name = signing::common_name(identity.cert.get());

  IncrementalWriter writer(pdf);
  QPDF& doc = writer.pdf();
  const int certified = signing::certification_level(doc);
  if (certified == 1)
    throw ArgumentError(tr("il documento è certificato senza modifiche consentite: non può "
                           "essere firmato di nuovo"));
  if (options.certify > 0 && (certified > 0 || signing::has_signatures(doc)))
    throw ArgumentError(tr("solo la prima firma di un documento può certificarlo"));

  signing::SignaturePlacement placement;
  placement.field_name = options.field_name;
  const bool visible = options.visible_page.has_value() && options.visible_rect.has_value();
  if (visible) {
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    const int page_index = *options.visible_page;
    if (page_index < 0 || page_index >= int(pages.size()))
      throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                               {QString::number(page_index + 1), QString::number(pages.size())}));
    QPDFObjectHandle::Rectangle m = pages[size_t(page_index)].getMediaBox().getArrayAsRectangle();
    placement.page = page_index;
    placement.rect =
        pdf_box_of(*options.visible_rect, QRectF(QPointF(m.llx, m.lly), QPointF(m.urx, m.ury)));
  }

  // The signature dictionary's number is reserved now; its body is written by hand so that
  // the byte range and the contents can be filled in place afterwards.
  QPDFObjectHandle signature = writer.add(QPDFObjectHandle::newDictionary());
  signing::AttachedSignature attached = signing::attach_signature(writer, signature, placement);
  QStringList lines{signer_name, when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))};
  if (!options.reason.isEmpty())
    lines.append(options.reason);
  QPDFObjectHandle ap =
      writer.add(appearance(doc, attached.rect.width(), attached.rect.height(), lines));
  QPDFObjectHandle ap_dict = QPDFObjectHandle::newDictionary();
  ap_dict.replaceKey("/N", ap);
  attached.widget.replaceKey("/AP", ap_dict);

  if (options.certify > 0) {
    QPDFObjectHandle root = doc.getRoot();
    QPDFObjectHandle perms = QPDFObjectHandle::newDictionary();
    perms.replaceKey("/DocMDP", signature);
    root.replaceKey("/Perms", perms);
    writer.changed(root);
  }

  // Room for the CMS: a trial signature over a dummy digest gives its size (ECDSA varies by
  // a few bytes), with a margin; a timestamp token adds the authority's signature and
  // certificates.
  const qsizetype trial = signing::build_detached_cms(identity, QByteArray(32, '\0')).size();
  const qsizetype reserved = trial + 1024 + (timestamped ? 16384 : 0);
  writer.set_raw_body(signature, signature_body(options, signer_name, when, reserved));
  signing::SignatureTimestamper timestamper;
  if (timestamped)
    timestamper = [&](const QByteArray& value) {
      return signing::request_timestamp(
          options.tsa_url, QCryptographicHash::hash(value, QCryptographicHash::Sha256));
    };
  QByteArray signed_pdf = signing::fill_signature(
      writer.write(), signature.getObjectID(), reserved, [&](const QByteArray& digest) {
        return signing::build_detached_cms(identity, digest, timestamper);
      });
  // The long-term levels: the validation data in a revision of their own, then a document
  // timestamp over all of it.
  if (options.level == PadesLevel::B_LT || options.level == PadesLevel::B_LTA)
    signed_pdf = add_validation_data(signed_pdf).pdf;
  if (options.level == PadesLevel::B_LTA)
    signed_pdf = timestamp_pdf(signed_pdf, options.tsa_url);
  return signed_pdf;
}
