// The verification report a non-expert reads at once: one line per signature or document
// timestamp, made from its verdict record (core/signing/signature_verify.h). Green only when
// the signature is intact, nothing but signatures came after it, the certification allows
// what changed, the signer is valid, trusted and not revoked, and its timestamp (if any)
// holds; otherwise the line says which of these failed. Texts through tr, in the interface
// language. Any thread.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

struct VerdictLine {
  QString text; // "• {who}: {state}"
  bool good = false;
  // The bytes the signature covers can be shown (its byte ranges were read).
  qsizetype signed_length = 0;
  // The technical reasons behind the line (the verifier's own words, in English): why it
  // could not be checked, what changed, what the certification forbids, why the chain
  // failed. Empty for a good line.
  QString detail;
  // When, why and where it was signed, and what a certification allows, as the record
  // states them ("firmata il 3 gennaio 2027, 11:00 · motivo: Approvazione · luogo: Roma");
  // empty when the record says none of them. The time is the signer's claim, or the
  // authority's for a timestamp; a signature's own timestamp that holds adds the authority's.
  QString circumstances;
};

VerdictLine verdict_line(const QVariantMap& record);
QList<VerdictLine> verdict_lines(const QVariantList& records);
