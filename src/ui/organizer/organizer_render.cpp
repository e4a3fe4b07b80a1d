// The organizer on the real render service.
#include "core/render/render_service.h"
#include "ui/organizer/organizer.h"

namespace {

class _ServiceThumbs : public ThumbRenderer {
public:
  explicit _ServiceThumbs(RenderService* service) : _service(service) {}
  void sync_document(PdfDocument* doc) override { _service->sync_document(doc); }
  void request_thumb(int generation, int page_index, int width_px, double page_width_pt) override {
    _service->request_thumb(generation, page_index, width_px, page_width_pt);
  }

private:
  RenderService* _service;
};

} // namespace

OrganizerView::OrganizerView(PdfDocument* docmodel_, RenderService* service,
                             QUndoStack* undo_stack_, QWidget* parent)
    : OrganizerView(docmodel_, static_cast<ThumbRenderer*>(nullptr), undo_stack_, parent) {
  render_service = service;
  if (service) {
    _own_render = std::make_unique<_ServiceThumbs>(service);
    render = _own_render.get();
    connect(service, &RenderService::imageReady, this, &OrganizerView::_on_image_ready);
  }
}
