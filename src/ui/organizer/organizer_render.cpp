// The organizer on the real render service.
#include "core/render/render_service.h"
#include "ui/organizer/organizer.h"

namespace {

// Adapter that passes each request unchanged to the render service, so the grid depends only on
// ThumbRenderer.
class ServiceThumbs : public ThumbRenderer {
public:
  explicit ServiceThumbs(RenderService* service) : service_(service) {}
  void sync_document(PdfDocument* doc) override { service_->sync_document(doc); }
  void request_thumb(int generation, int page_index, int width_px, double page_width_pt) override {
    service_->request_thumb(generation, page_index, width_px, page_width_pt);
  }
  void cancel_thumbs() override { service_->cancel_thumbs(); }

private:
  RenderService* service_;
};

} // namespace

// Delegates with a null renderer; the cast selects the other constructor, since a bare nullptr
// would fit both.
OrganizerView::OrganizerView(PdfDocument* document, RenderService* service, QUndoStack* undo_stack,
                             QWidget* parent)
    : OrganizerView(document, static_cast<ThumbRenderer*>(nullptr), undo_stack, parent) {
  render_service_ = service;
  // The adapter is owned by the view while renderer_ only borrows it. With a null service both
  // stay null and no images are connected.
  if (service) {
    own_renderer_ = std::make_unique<ServiceThumbs>(service);
    renderer_ = own_renderer_.get();
    connect(service, &RenderService::imageReady, this, &OrganizerView::on_image_ready);
  }
}
