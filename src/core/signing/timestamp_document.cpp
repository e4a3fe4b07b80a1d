/*
 * Attaches a signature field to the PDF with a value that reserves room for a token, then has the
 * authority make the token and puts it in that room. The value is added first as an empty
 * dictionary, so that the field can refer to it, and gets its real body just before the file is
 * written. The digest reaches the network call through the callback given to fill_signature.
 */
#include "core/signing/timestamp_document.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/signing/byte_range.h"
#include "core/signing/incremental_writer.h"
#include "core/signing/signature_field.h"
#include "core/signing/timestamp_client.h"

namespace {

// Room for a token: the authority's signature and its certificates.
constexpr qsizetype TOKEN_ROOM = 16384;

} // namespace

QByteArray timestamp_pdf(const QByteArray& pdf, const QUrl& tsa, const QString& field_name) {
  // An empty address is refused before any work is done on the PDF.
  if (tsa.isEmpty())
    throw ArgumentError(tr("serve l'indirizzo di un'autorità di marca temporale (tsa_url)"));
  signing::IncrementalWriter writer(pdf);
  QPDFObjectHandle value = writer.add(QPDFObjectHandle::newDictionary());
  signing::SignaturePlacement placement;
  placement.field_name = field_name;
  signing::AttachedSignature attached = signing::attach_signature(writer, value, placement);
  // An invisible widget still carries an (empty) appearance, as form readers expect.
  if (!attached.widget.hasKey("/AP")) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&writer.pdf(), std::string());
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 0 0]"));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", writer.add(stream));
    attached.widget.replaceKey("/AP", ap);
  }
  const QByteArray body = "<< /Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter "
                          "/ETSI.RFC3161 " +
                          signing::byte_range_placeholder() + ' ' +
                          signing::contents_placeholder(TOKEN_ROOM) + " >>";
  writer.set_raw_body(value, body);
  // TOKEN_ROOM has to be the same number here and in the placeholder of the body, because the
  // token goes into the space reserved there.
  return signing::fill_signature(
      writer.write(), value.getObjectID(), TOKEN_ROOM,
      [&](const QByteArray& digest) { return signing::request_timestamp(tsa, digest); });
}
