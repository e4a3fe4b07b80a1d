/*
 * Turns a signature's verification record, a map of loosely typed values, into the line the report
 * shows. verdict_line takes the overall verdict from verdict_is_good, the wording of what failed
 * from failures and the when, why and where from circumstances. Nothing is kept between calls. A
 * missing key reads as its type's default, so what an absent value means is settled at each
 * lookup.
 */
#include "app/features/signing/verdict_lines.h"

#include "core/i18n/i18n.h"
#include "core/signing/signature_verify.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString problem_text(const QString& problem) {
  if (problem == QLatin1String("expired"))
    return ::tr("scaduto");
  if (problem == QLatin1String("not_yet_valid"))
    return ::tr("non ancora valido");
  if (problem == QLatin1String("key_usage"))
    return ::tr("non abilitato alla firma");
  if (problem == QLatin1String("weak_digest"))
    return ::tr("algoritmo di hash debole");
  if (problem == QLatin1String("weak_key"))
    return ::tr("chiave troppo corta");
  // Codes without a branch above end here, so a new problem code needs its own branch or it is
  // reported as unreadable.
  return ::tr("non leggibile");
}

// What failed, in the order a reader asks: is it the signed document, did it change since,
// may it have changed, who signed, do we know them.
QStringList failures(const QVariantMap& r) {
  // Three states: true, false, and absent or null when no check was possible. The absent case must
  // be tested first, since toBool() would turn it into false and accuse the document of having
  // been changed.
  const QVariant intact = r.value(QStringLiteral("intact"));
  if (!intact.isValid() || intact.isNull())
    return {::tr("non verificabile")};
  // Once the signed bytes themselves differ, the remaining checks are not listed: this answer
  // stands alone.
  if (!intact.toBool())
    return {::tr("MODIFICATO dopo la firma")};
  QStringList out;
  // "none" and "signatures" add no complaint. An unknown or missing level falls into the last
  // branch and counts as a modification, so doubt never reads as intact.
  const QString level = r.value(QStringLiteral("modification")).toString();
  if (level == QLatin1String("form_filling"))
    out << ::tr("campi del modulo compilati dopo la firma");
  else if (level == QLatin1String("annotations"))
    out << ::tr("annotazioni aggiunte dopo la firma");
  else if (level != QLatin1String("none") && level != QLatin1String("signatures"))
    out << ::tr("MODIFICATO dopo la firma (contenuto aggiunto in una revisione successiva)");
  // Absent means permitted here, unlike `signer_valid` and `trusted` below, where an absent value
  // counts as a failure.
  if (!r.value(QStringLiteral("permitted"), true).toBool())
    out << ::tr("modifiche non consentite dalla certificazione");
  if (!r.value(QStringLiteral("signer_valid")).toBool()) {
    QStringList problems;
    // For example, "expired" and "weak_key" give "certificato del firmatario non valido: scaduto,
    // chiave troppo corta".
    for (const QString& p : r.value(QStringLiteral("signer_problems")).toStringList())
      problems << problem_text(p);
    out << fill(::tr("certificato del firmatario non valido: {}"),
                {problems.join(QStringLiteral(", "))});
  }
  if (verdict_signer_revoked(r))
    out << ::tr("certificato del firmatario revocato");
  // `self_signed` only picks the wording; a self-signed certificate that is trusted adds nothing.
  if (!r.value(QStringLiteral("trusted")).toBool())
    out << (r.value(QStringLiteral("self_signed")).toBool()
                ? ::tr("certificato autofirmato, non attendibile")
                : ::tr("firmatario non attendibile"));
  if (verdict_timestamp_fails(r))
    out << ::tr("marca temporale non valida");
  return out;
}

// Called only with a permission above 0; whatever is neither 1 nor 2 gets the widest wording.
QString certification_text(int permission) {
  if (permission == 1)
    return ::tr("certificazione: nessuna modifica consentita");
  if (permission == 2)
    return ::tr("certificazione: consentite compilazione e firme");
  return ::tr("certificazione: consentite compilazione, firme e annotazioni");
}

QString circumstances(const QVariantMap& r) {
  QStringList parts;
  const QDateTime when =
      QDateTime::fromString(r.value(QStringLiteral("signing_time")).toString(), Qt::ISODate);
  const bool document_timestamp =
      r.value(QStringLiteral("type")).toString() == QLatin1String("timestamp");
  // A missing or unreadable time gives an invalid QDateTime, and the part is left out.
  if (when.isValid())
    parts << fill(document_timestamp ? ::tr("ora certificata: {}") : ::tr("firmata il {}"),
                  {long_date_time(when.toLocalTime())});
  // A signature's own timestamp that holds proves a time beside the one claimed.
  const QVariantMap ts = r.value(QStringLiteral("timestamp")).toMap();
  const QDateTime proven =
      QDateTime::fromString(ts.value(QStringLiteral("time")).toString(), Qt::ISODate);
  // A document timestamp is excluded because its own time was already added above as certified.
  // Without a timestamp the map is empty, `intact` reads false and nothing is added.
  if (!document_timestamp && ts.value(QStringLiteral("intact")).toBool() && proven.isValid())
    parts << fill(::tr("ora certificata: {}"), {long_date_time(proven.toLocalTime())});
  if (const QString reason = r.value(QStringLiteral("reason")).toString(); !reason.isEmpty())
    parts << fill(::tr("motivo: {}"), {reason});
  if (const QString place = r.value(QStringLiteral("location")).toString(); !place.isEmpty())
    parts << fill(::tr("luogo: {}"), {place});
  const QVariantMap cert = r.value(QStringLiteral("certification")).toMap();
  // A record without a certification gives an empty map, hence permission 0 and no text.
  if (const int permission = cert.value(QStringLiteral("permission")).toInt(); permission > 0)
    parts << certification_text(permission);
  return parts.join(QStringLiteral(" · "));
}

} // namespace

VerdictLine verdict_line(const QVariantMap& r) {
  VerdictLine line;
  QString who = r.value(QStringLiteral("signer")).toString();
  // Without a signer's name the field's name stands in. A timestamp with no signer in field "Sig1"
  // becomes "marca temporale di Sig1".
  if (who.isEmpty())
    who = r.value(QStringLiteral("field")).toString();
  if (r.value(QStringLiteral("type")).toString() == QLatin1String("timestamp"))
    who = fill(::tr("marca temporale di {}"), {who});
  line.good = verdict_is_good(r);
  const QStringList failed = failures(r);
  const QString state = line.good || failed.isEmpty() ? ::tr("intatta") + ::tr(" · CA attendibile")
                                                      : failed.join(QStringLiteral("; "));
  line.text = QStringLiteral("• ") + who + QStringLiteral(": ") + state;
  // Stays 0 when the record has no length, which tells the report that there is no signed revision
  // to show.
  line.signed_length = r.value(QStringLiteral("signed_length")).toLongLong();
  line.circumstances = circumstances(r);
  if (!line.good) {
    QStringList detail;
    // The reasons follow this fixed order, one per line, and empty ones leave no blank line.
    for (const char* key :
         {"unverifiable_reason", "modification_detail", "permitted_reason", "trust_error"}) {
      const QString text = r.value(QLatin1String(key)).toString();
      if (!text.isEmpty())
        detail << text;
    }
    line.detail = detail.join(QLatin1Char('\n'));
  }
  return line;
}

// Keeps one line per record in the same order, so a row number in the report also indexes
// `records`.
QList<VerdictLine> verdict_lines(const QVariantList& records) {
  QList<VerdictLine> out;
  for (const QVariant& r : records)
    out.append(verdict_line(r.toMap()));
  return out;
}
