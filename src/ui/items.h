// The overlay items of the editor and their records. Every item class lives in its own
// header; this one gathers them with the dispatch from a record to an item.
#pragma once

#include "core/asset_map.h"
#include "ui/items_comb.h"
#include "ui/items_common.h"
#include "ui/items_field.h"
#include "ui/items_image.h"
#include "ui/items_ink.h"
#include "ui/items_marks.h"
#include "ui/items_resizable.h"
#include "ui/items_textbox.h"

#include <QGraphicsObject>
#include <memory>

// Builds the item of an overlay record by its "type": "textbox", "combtext", "stamp",
// "highlight", "ink", "image" (its bytes looked up in `assets`) and "field". Any other type,
// and a record the item cannot be built from (no valid "rect" or "strokes"), give nullptr;
// the latter is logged with warn. The caller owns the item.
std::unique_ptr<QGraphicsObject> item_from_dict(const QVariantMap& record, const AssetMap& assets);
