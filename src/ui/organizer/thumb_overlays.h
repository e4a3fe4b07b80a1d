// The overlays of a page drawn over its thumbnail, so that the grid shows what an export
// writes. GUI thread only (the items are graphics items).
#pragma once

#include "core/project/asset_map.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QVariantList>

// `page_image` (the whole page, any resolution) with `records` painted over it by the
// editor's own overlay items, scaled from `page_size` points to the image's pixels. Records
// the items cannot be built from are left out (the item dispatch logs them). Without records
// the picture comes back unchanged. Never throws.
QImage paint_overlays(const QImage& page_image, const QSizeF& page_size,
                      const QVariantList& records, const AssetMap& assets);

// A fingerprint of a page's overlay records: equal records give equal fingerprints, so a
// thumbnail knows when the overlays drawn on it are out of date.
QByteArray overlay_fingerprint(const QVariantList& records);
