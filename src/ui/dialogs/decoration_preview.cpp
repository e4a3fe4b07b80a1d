#include "ui/dialogs/decoration_preview.h"

#include "core/render/render_doc.h"

#include <QPainter>
#include <algorithm>

DecorationPreview::DecorationPreview(DecorationPreviewPage page, Decorate decorate, QWidget* parent)
    : QLabel(parent), page_(std::move(page)), decorate_(std::move(decorate)) {
  setObjectName(QStringLiteral("preview"));
  setFixedSize(DECORATION_PREVIEW_SIDE, DECORATION_PREVIEW_SIDE);
  setAlignment(Qt::AlignCenter);
  timer_.setSingleShot(true);
  timer_.setInterval(150);
  connect(&timer_, &QTimer::timeout, this, [this] { draw(); });
}

void DecorationPreview::refresh() { timer_.start(); }

bool DecorationPreview::draw() {
  timer_.stop();
  QByteArray bytes = page_.bytes;
  try {
    bytes = decorate_(page_.bytes, page_.index, page_.count);
  } catch (...) {
    // A value the tool refuses: the dialog says why; the page shows as it is.
  }
  try {
    const std::unique_ptr<RenderDoc> doc = get_render_doc_class().open(bytes, {});
    const QSizeF size = doc->page_size(0);
    if (size.isEmpty())
      return false;
    const double scale =
        std::min(DECORATION_PREVIEW_SIDE / size.width(), DECORATION_PREVIEW_SIDE / size.height());
    QImage picture = doc->render(0, scale);
    doc->close();
    // A thin frame, so that a white page shows its edge on a light dialog.
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    p.end();
    setPixmap(QPixmap::fromImage(picture));
    return true;
  } catch (...) {
    clear();
    return false;
  }
}
