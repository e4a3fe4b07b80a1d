// The organizer on the real render service.
#include "core/render/render_service.h"
#include "ui/organizer/organizer.h"

namespace {

class ServiceThumbs : public ThumbRenderer {
public:
  explicit ServiceThumbs(RenderService* service) : service_(service) {}
  void sync_document(PdfDocument* doc) override { service_->sync_document(doc); }
  void request_thumb(int generation, int page_index, int width_px, double page_width_pt) override {
    service_->request_thumb(generation, page_index, width_px, page_width_pt);
  }

private:
  RenderService* service_;
};

} // namespace

OrganizerView::OrganizerView(PdfDocument* docmodel_, RenderService* service,
                             QUndoStack* undo_stack_, QWidget* parent)
    : OrganizerView(docmodel_, static_cast<ThumbRenderer*>(nullptr), undo_stack_, parent) {
  render_service = service;
  if (service) {
    own_render_ = std::make_unique<ServiceThumbs>(service);
    render = own_render_.get();
    connect(service, &RenderService::imageReady, this, &OrganizerView::on_image_ready);
  }
}
