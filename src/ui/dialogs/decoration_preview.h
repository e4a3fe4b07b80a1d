// The live preview of the page decorations' dialogs: the page the user is looking at, alone,
// drawn with the decoration as the dialog's current values would stamp it, redrawn shortly after
// the last change. GUI thread; the page is drawn by the engine's renderer (PDFium under its lock).
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QTimer>
#include <functional>

// The page a dialog previews: the shown page as a document of its own, its place (0-based) in
// the document and the document's page count, so that numbers read as they will on the page.
struct DecorationPreviewPage {
  QByteArray bytes;
  int index = 0;
  int count = 1;
};

class DecorationPreview : public QLabel {
  Q_OBJECT
public:
  // `decorate` stamps the dialog's decoration on the one-page document (the page's place and
  // the page count given); it may throw for values the tool refuses (the preview then shows
  // the page without it).
  using Decorate = std::function<QByteArray(const QByteArray& page, int index, int count)>;
  DecorationPreview(DecorationPreviewPage page, Decorate decorate, QWidget* parent);

  // Redraws 150 ms after the last call.
  void refresh();
  // Draws now (what the timer calls); answers whether a picture is shown.
  bool draw();

private:
  DecorationPreviewPage page_;
  Decorate decorate_;
  QTimer timer_;
};

// The box the preview draws the page in, in pixels.
inline constexpr int DECORATION_PREVIEW_SIDE = 260;
