#include "core/signing/pades_sign.h"

#include "core/signing/docmdp.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/cms_signer.h"
#include "core/signing/identity.h"
#include "core/signing/incremental_writer.h"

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

// The names of the fields the document already has.
QSet<QString> field_names(QPDF& pdf) {
  QSet<QString> names;
  QPDFAcroFormDocumentHelper acroform(pdf);
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields())
    names.insert(QString::fromStdString(field.getFullyQualifiedName()));
  return names;
}

// Appends `item` to the array under `key` of `owner`, marking whichever object changes.
void append_to_array(IncrementalWriter& writer, QPDFObjectHandle owner, const char* key,
                     QPDFObjectHandle item, QPDFObjectHandle owner_indirect) {
  QPDFObjectHandle array = owner.getKey(key);
  if (array.isArray() && array.isIndirect()) {
    array.appendItem(item);
    writer.changed(array);
    return;
  }
  QPDFObjectHandle copy = QPDFObjectHandle::newArray();
  if (array.isArray())
    for (int i = 0; i < array.getArrayNItems(); ++i)
      copy.appendItem(array.getArrayItem(i));
  copy.appendItem(item);
  owner.replaceKey(key, copy);
  writer.changed(owner_indirect);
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
  body += " /ByteRange [0 0000000000 0000000000 0000000000]";
  body += " /Contents <" + QByteArray(contents_bytes * 2, '0') + "> >>";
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
  const signing::Identity identity = signing::load_identity(pkcs12, password);
  const QDateTime when = options.when.isValid() ? options.when : QDateTime::currentDateTime();
  const QString signer_name = signing::common_name(identity.cert.get());

  IncrementalWriter writer(pdf);
  QPDF& doc = writer.pdf();
  signing::refuse_signing_if_certified_without_changes(doc);
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
  if (pages.empty())
    throw ArgumentError(tr("il documento non ha pagine"));
  const bool visible = options.visible_page.has_value() && options.visible_rect.has_value();
  const int page_index = visible ? *options.visible_page : 0;
  if (page_index < 0 || page_index >= int(pages.size()))
    throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                             {QString::number(page_index + 1), QString::number(pages.size())}));
  QPDFObjectHandle page = pages[size_t(page_index)].getObjectHandle();

  QRectF box;
  if (visible) {
    QPDFObjectHandle::Rectangle m = pages[size_t(page_index)].getMediaBox().getArrayAsRectangle();
    box = pdf_box_of(*options.visible_rect, QRectF(QPointF(m.llx, m.lly), QPointF(m.urx, m.ury)));
  }

  QString field = options.field_name.isEmpty() ? QStringLiteral("Firma") : options.field_name;
  const QSet<QString> taken = field_names(doc);
  for (int n = 2; taken.contains(field); ++n)
    field = options.field_name + QStringLiteral("_%1").arg(n);

  // The signature dictionary's number is reserved now; its body is written by hand so that
  // the byte range and the contents can be filled in place afterwards.
  QPDFObjectHandle signature = writer.add(QPDFObjectHandle::newDictionary());
  QStringList lines{signer_name, when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))};
  if (!options.reason.isEmpty())
    lines.append(options.reason);
  QPDFObjectHandle ap = writer.add(appearance(doc, box.width(), box.height(), lines));

  QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
  widget.replaceKey("/Type", name("/Annot"));
  widget.replaceKey("/Subtype", name("/Widget"));
  widget.replaceKey("/FT", name("/Sig"));
  widget.replaceKey("/T", QPDFObjectHandle::newUnicodeString(field.toStdString()));
  widget.replaceKey("/V", signature);
  widget.replaceKey("/F", QPDFObjectHandle::newInteger(132)); // print, locked
  widget.replaceKey("/Rect", array_of(box));
  widget.replaceKey("/P", page);
  QPDFObjectHandle ap_dict = QPDFObjectHandle::newDictionary();
  ap_dict.replaceKey("/N", ap);
  widget.replaceKey("/AP", ap_dict);
  widget = writer.add(widget);

  QPDFObjectHandle root = doc.getRoot();
  QPDFObjectHandle acroform = root.getKey("/AcroForm");
  if (!acroform.isDictionary()) {
    acroform = QPDFObjectHandle::newDictionary();
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray());
    acroform = writer.add(acroform);
    root.replaceKey("/AcroForm", acroform);
    writer.changed(root);
  }
  QPDFObjectHandle acroform_owner = acroform.isIndirect() ? acroform : root;
  acroform.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
  writer.changed(acroform_owner);
  append_to_array(writer, acroform, "/Fields", widget, acroform_owner);
  append_to_array(writer, page, "/Annots", widget, page);

  // Room for the CMS: a trial signature over a dummy digest gives its size (ECDSA varies by
  // a few bytes), with a margin.
  const qsizetype trial = signing::build_detached_cms(identity, QByteArray(32, '\0')).size();
  const qsizetype reserved = trial + 1024;
  writer.set_raw_body(signature, signature_body(options, signer_name, when, reserved));
  IncrementalWriter::Output out = writer.write();

  const qsizetype body_at = out.body_offsets.value(signature.getObjectID());
  const qsizetype range_at = out.bytes.indexOf("/ByteRange [", body_at);
  const qsizetype contents_at = out.bytes.indexOf("/Contents <", body_at) + 10;
  const qsizetype contents_end = contents_at + reserved * 2 + 2;
  const qsizetype total = out.bytes.size();
  QByteArray ranges = "[0 " + QByteArray::number(contents_at) + ' ' +
                      QByteArray::number(contents_end) + ' ' +
                      QByteArray::number(total - contents_end) + ']';
  const qsizetype placeholder = qsizetype(sizeof("[0 0000000000 0000000000 0000000000]") - 1);
  if (ranges.size() > placeholder)
    throw ArgumentError(tr("documento troppo grande per la firma"));
  out.bytes.replace(range_at + 11, placeholder, ranges.leftJustified(placeholder, ' '));

  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(out.bytes.constData(), contents_at));
  hash.addData(QByteArrayView(out.bytes.constData() + contents_end, total - contents_end));
  const QByteArray cms = signing::build_detached_cms(identity, hash.result());
  if (cms.size() > reserved)
    throw MorvenaError(tr("la firma CMS non entra nello spazio riservato"));
  const QByteArray hex = cms.toHex().toUpper();
  out.bytes.replace(contents_at + 1, hex.size(), hex);
  return out.bytes;
}
