// The asset map: asset name (a relative file name such as "sig_1a2b3c4d.png") -> image bytes.
//
// One map lives for the whole run. The main window owns it and hands the same map to the
// editor, the project archive and the export, so that a signature placed in the editor is at
// once visible to a save or an export. Only the GUI thread changes it. Overlay items never
// keep the map: an image item copies the bytes it needs when it is built (QByteArray shares
// them implicitly, so this costs nothing).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

using AssetMap = QMap<QString, QByteArray>;
using SharedAssetMap = std::shared_ptr<AssetMap>;
