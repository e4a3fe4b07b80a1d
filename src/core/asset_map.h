// The asset map: asset name → image bytes (PNG, JPEG, …). The main window owns one; the
// editor, the project archive and the export read the same map. An overlay record of type
// "image" holds only the name (its "asset" key).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

using AssetMap = QMap<QString, QByteArray>;
