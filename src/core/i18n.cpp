#include "core/i18n.h"

// Until the catalogues land only Italian exists, and Italian is the key itself.
QString tr(const QString& text) { return text; }
