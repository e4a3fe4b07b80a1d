// The redaction marks a document's pages hold as overlay records ({"type": "redaction",
// "rect": [x0, y0, x1, y1]}, two corners in points from the top-left), the form the editor and the
// project keep them in.
#pragma once

#include "core/redaction/redact.h"

#include <QList>

struct PageModel;

namespace redaction {

// Whether `record` (an overlay record of a page) is a redaction mark.
bool is_mark_record(const QVariant& record);

// The marks of every page, in page order (records without a four-number "rect" are skipped).
// Never throws.
QList<Mark> marks_in_pages(const QList<PageModel>& pages);

} // namespace redaction
