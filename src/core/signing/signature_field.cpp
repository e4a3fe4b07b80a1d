/*
 * Finds the empty signature fields of a PDF and attaches a new signature value to one of them or
 * to a field made for it. The two byte-based queries open their own document and share the
 * enumeration that attaching also uses, so all agree on what counts as empty. Attaching works on
 * the writer's document and reports each object it touches to the writer. It first looks for an
 * empty field of the wanted name, and builds a merged field and widget only when there is none.
 */
#include "core/signing/signature_field.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/signature_appearance.h"

#include <QSet>
#include <QVariantMap>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace signing {

namespace {

QPDFObjectHandle name(const char* n) { return QPDFObjectHandle::newName(n); }

// The boxes hold PDF coordinates, so `top()` is the lower y and `bottom()` the upper one. A box
// from (72, 600) to (272, 650) becomes [72 600 272 650].
QPDFObjectHandle array_of(const QRectF& box) {
  QPDFObjectHandle a = QPDFObjectHandle::newArray();
  for (double v : {box.left(), box.top(), box.right(), box.bottom()})
    a.appendItem(QPDFObjectHandle::newReal(v, 2));
  return a;
}

// The page whose /Annots holds `widget`, or -1.
int page_of(std::vector<QPDFPageObjectHelper>& pages, QPDFObjectHandle widget) {
  // Objects are matched by their object number, which a direct dictionary does not have.
  if (!widget.isIndirect())
    return -1;
  for (size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle annots = pages[i].getObjectHandle().getKey("/Annots");
    if (!annots.isArray())
      continue;
    for (int k = 0; k < annots.getArrayNItems(); ++k) {
      QPDFObjectHandle a = annots.getArrayItem(k);
      if (a.isIndirect() && a.getObjGen() == widget.getObjGen())
        return int(i);
    }
  }
  return -1;
}

// Appends `item` to the array under `key` of `owner`, marking whichever object changes.
void append_to_array(IncrementalWriter& writer, QPDFObjectHandle owner, const char* key,
                     QPDFObjectHandle item, QPDFObjectHandle owner_indirect) {
  QPDFObjectHandle array = owner.getKey(key);
  // An array that is an object of its own can grow in place, and only that array is reported as
  // changed.
  if (array.isArray() && array.isIndirect()) {
    array.appendItem(item);
    writer.changed(array);
    return;
  }
  // A missing or direct array is part of its owner, so it is rebuilt with the new item and the
  // owner is reported. The owner may itself be a direct dictionary, as /AcroForm can be inside the
  // catalogue, which is why the indirect object holding it is passed separately.
  QPDFObjectHandle copy = QPDFObjectHandle::newArray();
  if (array.isArray())
    for (int i = 0; i < array.getArrayNItems(); ++i)
      copy.appendItem(array.getArrayItem(i));
  copy.appendItem(item);
  owner.replaceKey(key, copy);
  writer.changed(owner_indirect);
}

} // namespace

QList<EmptySignatureField> empty_signature_fields(QPDF& pdf) {
  QList<EmptySignatureField> out;
  QPDFAcroFormDocumentHelper acroform(pdf);
  if (!acroform.hasAcroForm())
    return out;
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  for (QPDFFormFieldObjectHelper& field : acroform.getFormFields()) {
    // A field must be indirect, because signing it later means rewriting it as an object of its
    // own.
    if (field.getFieldType() != "/Sig" || !field.getObjectHandle().isIndirect())
      continue;
    if (field.getValue().isDictionary())
      continue; // already signed
    std::vector<QPDFAnnotationObjectHelper> widgets = acroform.getAnnotationsForField(field);
    EmptySignatureField f;
    f.name = QString::fromStdString(field.getFullyQualifiedName());
    f.field = field.getObjectHandle();
    // Only the first widget is considered. If it is a direct object, `f.widget` stays unset and
    // the field is left out below.
    if (!widgets.empty() && widgets.front().getObjectHandle().isIndirect()) {
      f.widget = widgets.front().getObjectHandle();
      f.page = page_of(pages, f.widget);
      QPDFObjectHandle rect = f.widget.getKey("/Rect");
      if (rect.isRectangle()) {
        const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
        // /Rect may name any two opposite corners, so they are put in order: [272 650 72 600]
        // gives the box from (72, 600) to (272, 650).
        f.rect = QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                        QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
      }
    }
    if (f.widget.isIndirect())
      out.append(f);
  }
  return out;
}

QVariantList list_empty_signature_fields(const QByteArray& bytes) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  QVariantList out;
  try {
    pdf.processMemoryFile("document", bytes.constData(), size_t(bytes.size()));
    for (const EmptySignatureField& f : empty_signature_fields(pdf)) {
      QVariantMap entry;
      entry.insert(QStringLiteral("name"), f.name);
      // Turns the 0-based page into the 1-based one of the record; -1, for a widget on no page,
      // becomes 0.
      entry.insert(QStringLiteral("page"), f.page + 1);
      entry.insert(QStringLiteral("rect"),
                   QVariantList{f.rect.left(), f.rect.top(), f.rect.right(), f.rect.bottom()});
      out.append(entry);
    }
  } catch (const QPDFExc& e) {
    // A missing password has its own error type so that callers can tell it from a damaged file.
    if (e.getErrorCode() == qpdf_e_password)
      throw PasswordError();
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return out;
}

QString empty_signature_field_at(const QByteArray& bytes, int page, const QPointF& shown_point) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processMemoryFile("document", bytes.constData(), size_t(bytes.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // A page outside the document gives an empty name, not an error.
    if (page < 0 || page >= int(pages.size()))
      return {};
    const QPDFObjectHandle::Rectangle c = pages[size_t(page)].getCropBox().getArrayAsRectangle();
    QPDFObjectHandle rotate = pages[size_t(page)].getAttribute("/Rotate", false);
    // The corners are ordered because the conversion below takes the left and top of this box as
    // the lower-left corner.
    const QRectF crop(QPointF(std::min(c.llx, c.urx), std::min(c.lly, c.ury)),
                      QPointF(std::max(c.llx, c.urx), std::max(c.lly, c.ury)));
    // The conversion works on rectangles, so the point is widened to a box of 0.01 points and the
    // centre of the result is tested. A point outside the crop box comes back empty.
    const QRectF at = shown_rect_to_pdf(QRectF(shown_point, QSizeF(0.01, 0.01)), crop,
                                        rotate.isInteger() ? int(rotate.getIntValue() % 360) : 0);
    if (at.isEmpty())
      return {};
    // When fields overlap, the first in form order wins. An invisible field has an empty box,
    // which contains no point.
    for (const EmptySignatureField& f : empty_signature_fields(pdf))
      if (f.page == page && f.rect.contains(at.center()))
        return f.name;
  } catch (const QPDFExc& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  } catch (const std::exception& e) {
    throw QpdfError(QString::fromUtf8(e.what()));
  }
  return {};
}

AttachedSignature attach_signature(IncrementalWriter& writer, QPDFObjectHandle value,
                                   const SignaturePlacement& placement) {
  QPDF& doc = writer.pdf();
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
  if (pages.empty())
    throw ArgumentError(tr("il documento non ha pagine"));
  // Without a name the field is called "Firma", and an empty field already called that is then
  // reused.
  const QString wanted =
      placement.field_name.isEmpty() ? QStringLiteral("Firma") : placement.field_name;

  QPDFObjectHandle root = doc.getRoot();
  QPDFObjectHandle acroform = root.getKey("/AcroForm");
  // Makes sure the document has a form, sets its signature flags, and returns the indirect object
  // that holds the form: /AcroForm itself, or the catalogue when the form is a direct dictionary.
  // It has to run before anything is appended to /Fields, since `acroform` may not be a dictionary
  // until then.
  auto mark_form = [&] {
    if (!acroform.isDictionary()) {
      acroform = QPDFObjectHandle::newDictionary();
      acroform.replaceKey("/Fields", QPDFObjectHandle::newArray());
      acroform = writer.add(acroform);
      root.replaceKey("/AcroForm", acroform);
      writer.changed(root);
    }
    QPDFObjectHandle owner = acroform.isIndirect() ? acroform : root;
    // The value 3 sets both flag bits: signatures exist (1) and the file is to be changed by
    // appending only (2).
    acroform.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
    writer.changed(owner);
    return owner;
  };

  // The document's own empty field of that name is the one to sign.
  for (EmptySignatureField& f : empty_signature_fields(doc)) {
    if (f.name != wanted)
      continue;
    f.field.replaceKey("/V", value);
    writer.changed(f.field);
    // When field and widget are merged they are one object, already reported above. A separate
    // widget is reported on its own.
    if (f.widget.getObjGen() != f.field.getObjGen())
      writer.changed(f.widget);
    mark_form();
    // A field whose widget lies on no page is reported as page 0, so the result always has a
    // usable index.
    AttachedSignature out{f.name, f.widget, std::max(0, f.page), f.rect};
    return out;
  }

  // Names of every field type count here, not just signatures, since a full name identifies one
  // field in the form.
  QSet<QString> taken;
  for (QPDFFormFieldObjectHelper& field : QPDFAcroFormDocumentHelper(doc).getFormFields())
    taken.insert(QString::fromStdString(field.getFullyQualifiedName()));
  QString field = wanted;
  // Counting starts at 2: with "Firma" and "Firma_2" taken, the new field is "Firma_3".
  for (int n = 2; taken.contains(field); ++n)
    field = wanted + QStringLiteral("_%1").arg(n);

  // A page without a box, or a box without a page, gives an invisible signature on page 0.
  const bool visible = placement.page.has_value() && placement.rect.has_value();
  const int page_index = visible ? *placement.page : 0;
  if (page_index < 0 || page_index >= int(pages.size()))
    throw ArgumentError(fill(tr("pagina {} fuori intervallo (1…{})"),
                             {QString::number(page_index + 1), QString::number(pages.size())}));
  QPDFObjectHandle page = pages[size_t(page_index)].getObjectHandle();
  // A box given with negative width or height is turned the right way round; an invisible
  // signature gets an empty box at the origin.
  const QRectF box = visible ? placement.rect->normalized() : QRectF();

  QPDFObjectHandle widget = QPDFObjectHandle::newDictionary();
  widget.replaceKey("/Type", name("/Annot"));
  widget.replaceKey("/Subtype", name("/Widget"));
  // Field and widget are one dictionary: the field keys /FT, /T and /V stand beside the
  // annotation's own. That is why the same object goes into both /Fields and /Annots below.
  widget.replaceKey("/FT", name("/Sig"));
  widget.replaceKey("/T", QPDFObjectHandle::newUnicodeString(field.toStdString()));
  widget.replaceKey("/V", value);
  widget.replaceKey("/F", QPDFObjectHandle::newInteger(132)); // print, locked
  widget.replaceKey("/Rect", array_of(box));
  widget.replaceKey("/P", page);
  // The handle that `add` returns replaces the local one, so the form, the page and the caller all
  // refer to the object the writer knows.
  widget = writer.add(widget);

  const QPDFObjectHandle owner = mark_form();
  append_to_array(writer, acroform, "/Fields", widget, owner);
  append_to_array(writer, page, "/Annots", widget, page);
  return AttachedSignature{field, widget, page_index, box};
}

} // namespace signing
