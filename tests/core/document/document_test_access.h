// What the tests may see of a PdfDocument beyond its public interface: the backend itself
// (to compare its own page sizes with the models) and the page models as a writable list
// (to simulate a model that no longer matches what a view shows). Tests only.
#pragma once

#include "core/document/document.h"

#include <QList>

class DocBackend;

struct PdfDocumentTestAccess {
  // The backend, or nullptr while nothing is loaded. Owned by the document.
  static const DocBackend* backend(const PdfDocument& doc) { return doc.backend_.get(); }
  // The page models themselves; changing them bypasses every rule of the document model.
  static QList<PageModel>& pages(PdfDocument& doc) { return doc.pages_; }
};
