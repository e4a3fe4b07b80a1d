#include "cli/signature_report.h"

#include "core/i18n/i18n.h"
#include "core/signing/signature_verify.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace cli {

namespace {

struct Report {
  QStringList inputs;
  QStringList outputs;
  QString password;
  std::optional<QStringList> lost;
};

Report& report() {
  static Report r;
  return r;
}

// Whether an output still carries a signature of its input: it verifies, and what came after
// it is at most a form filled within what the signature and the certification allow (a fill
// appends its values after the signatures).
bool still_carried(const QVariantMap& record) {
  if (verdict_signed_as_shown(record))
    return true;
  return record.value(QStringLiteral("intact")).toBool() &&
         record.value(QStringLiteral("permitted")).toBool() &&
         record.value(QStringLiteral("modification")).toString() == QLatin1String("form_filling");
}

// The fields of the signatures in `path` that are intact and changed by nothing but further
// signatures (for an output: or by a permitted form filling); empty for a file without
// /ByteRange or one that cannot be read.
QStringList kept_signatures(const QString& path, const QString& password, bool output = false) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
    return {};
  uchar* map = file.map(0, file.size());
  const QByteArray bytes =
      map ? QByteArray::fromRawData(reinterpret_cast<const char*>(map), qsizetype(file.size()))
          : file.readAll();
  // A signature dictionary is never inside an object stream (its /Contents must be in the
  // file's own bytes to be left out of the signed ranges), so the marker is always there.
  if (!bytes.contains("/ByteRange"))
    return {};
  QStringList out;
  try {
    VerifyOptions options;
    options.password = password;
    for (const QVariant& v : list_signatures(bytes, options)) {
      if (output ? still_carried(v.toMap()) : verdict_signed_as_shown(v.toMap()))
        out << v.toMap().value(QStringLiteral("field")).toString();
    }
  } catch (...) {
    return {};
  }
  return out;
}

} // namespace

void begin_signature_report(const QString& command, const QStringList& args) {
  Report& r = report();
  // verify writes nothing; sign appends a revision and keeps every signature by design (its
  // tests check that), so neither pays for verifying its files twice.
  if (command == QLatin1String("verify") || command == QLatin1String("sign"))
    return;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args.at(i);
    if (a == QLatin1String("-o")) {
      while (i + 1 < args.size() &&
             !(args.at(i + 1).startsWith(QLatin1Char('-')) && args.at(i + 1).size() > 1))
        r.outputs << args.at(++i);
    } else if (a == QLatin1String("--password") && i + 1 < args.size()) {
      r.password = args.at(++i);
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
      // Another option: its value, if it has one, is not an input PDF (it is not a file
      // ending in .pdf that exists, or the check below passes over it harmlessly).
    } else if (QFileInfo(a).isFile()) {
      r.inputs << a;
    }
  }
}

QStringList signatures_not_kept() {
  Report& r = report();
  if (r.lost)
    return *r.lost;
  QStringList carried;
  for (const QString& in : r.inputs)
    if (!r.outputs.contains(in))
      carried += kept_signatures(in, r.password);
  r.lost = QStringList{};
  if (carried.isEmpty())
    return *r.lost;
  for (const QString& out : r.outputs) {
    if (!QFileInfo(out).isFile())
      continue;
    const QStringList kept = kept_signatures(out, r.password, true);
    QStringList lost;
    for (const QString& name : carried)
      if (!kept.contains(name) && !lost.contains(name))
        lost << name;
    if (lost.isEmpty())
      continue;
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(out),
                 qUtf8Printable(fill(::tr("il file scritto non conserva valide queste firme: {}"),
                                     {lost.join(QStringLiteral(", "))})));
    for (const QString& name : lost)
      if (!r.lost->contains(name))
        r.lost->append(name);
  }
  return *r.lost;
}

} // namespace cli
