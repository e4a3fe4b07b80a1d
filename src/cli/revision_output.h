// What the commands that append a revision to a file (sign, timestamp, ltv) share: the
// timestamp authority they ask, and the output written with its report.
#pragma once

#include "cli/cli.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace cli {

// The --tsa URL, else the setting tsa_url (signing::configured_tsa_url).
QUrl tsa_option(const Args& args);

// Writes `pdf` to `out` whole or not at all and returns {"output": out, "size": bytes} for the
// command to print, with any keys of its own added. Throws MorvenaError naming the path.
QJsonObject write_revision(const QString& out, const QByteArray& pdf);

} // namespace cli
