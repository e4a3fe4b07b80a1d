// A real organizer on a real document model, shown offscreen, with a recording stand-in
// for the render service's thumbnail requests.
#pragma once

#include "core/document/document.h"
#include "support/pdf_fixtures.h"
#include "ui/organizer/organizer.h"
#include "ui/organizer/organizer_drag_support.h"
#include "ui/organizer/organizer_test_access.h"
#include "ui/organizer/page_list.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace orgtest {

struct ThumbRequest {
  int generation, page_index, width_px;
  double page_width_pt;
};

class RecordingThumbs : public ThumbRenderer {
public:
  void sync_document(PdfDocument* doc) override { synced = doc; }
  void request_thumb(int generation, int page_index, int width_px, double page_width_pt) override {
    requests.append({generation, page_index, width_px, page_width_pt});
  }
  void cancel_thumbs() override { ++cancels; }
  PdfDocument* synced = nullptr;
  QList<ThumbRequest> requests;
  int cancels = 0;
};

// Pages of distinct widths (300 + i points) so that a page can be told by its size too.
inline QByteArray numbered_pdf(int n) {
  QList<fixtures::PageSpec> specs;
  for (int i = 0; i < n; ++i)
    specs.append(fixtures::PageSpec{300.0 + i, 400, {}, {}});
  return fixtures::make_pdf(specs);
}

struct Org {
  PdfDocument doc;
  QUndoStack stack;
  RecordingThumbs thumbs;
  OrganizerView view{&doc, &thumbs, &stack};
  QStringList ids0; // page ids in the opening order
  QSignalSpy status{&view, &OrganizerView::statusMessage};

  explicit Org(int pages, QSize size = QSize(900, 700)) {
    doc.open_bytes(numbered_pdf(pages));
    for (const PageModel& p : doc.pages())
      ids0.append(p.id);
    view.resize(size);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.refresh();
  }
  PageList* list() const { return OrganizerViewTestAccess::page_list(view); }
  QWidget* vp() const { return list()->viewport(); }
  // 1-based numbers of the opening order, e.g. "1 2 4 5 3 6".
  QString numbers(const QStringList& ids) const {
    QStringList out;
    for (const QString& id : ids)
      out.append(QString::number(ids0.indexOf(id) + 1));
    return out.join(' ');
  }
  QString doc_order() const {
    QStringList ids;
    for (const PageModel& p : doc.pages())
      ids.append(p.id);
    return numbers(ids);
  }
  QString grid_order() const { return numbers(list()->ids_in_order()); }
  QString selected() const { return numbers(view.selected_ids()); }
  QString last_status() const {
    return status.isEmpty() ? QString() : status.last().first().toString();
  }
  // Real clicks: the first page plainly, the others with Ctrl (1-based page numbers in
  // grid order).
  void select_pages(std::initializer_list<int> pages) {
    bool first = true;
    for (int n : pages) {
      QTest::mouseClick(vp(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                        centre_of_row(list(), n - 1));
      first = false;
    }
  }
};

} // namespace orgtest
