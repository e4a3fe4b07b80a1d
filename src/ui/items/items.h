// ui/items/ holds the overlay items the editor shows and the user moves, resizes and types
// into, each in its own header, and the record <-> item dispatch (this header). Items know
// nothing of the editor: they reach their scene through OverlayHost.
//
// The overlay items of the editor and their records. Every item class lives in its own
// header; this one gathers them with the dispatch from a record to an item.
#pragma once

#include "core/project/asset_map.h"
#include "ui/items/comb_item.h"
#include "ui/items/field_item.h"
#include "ui/items/image_item.h"
#include "ui/items/ink_item.h"
#include "ui/items/item_common.h"
#include "ui/items/mark_items.h"
#include "ui/items/redaction_item.h"
#include "ui/items/resizable_item.h"
#include "ui/items/text_box_item.h"

#include <QGraphicsObject>
#include <memory>

// Builds the item of an overlay record by its "type": "textbox", "combtext", "stamp",
// "highlight", "ink", "image" (its bytes looked up in `assets`) and "field". Any other type,
// and a record the item cannot be built from (no valid "rect" or "strokes"), give nullptr;
// the latter is logged with warn. The caller owns the item.
std::unique_ptr<QGraphicsObject> item_from_dict(const QVariantMap& record, const AssetMap& assets);
