// One request to the render worker: a page image, a thumbnail, or a control job.
#pragma once

#include <QString>

struct RenderJob {
  int generation = 0;  // the document generation the request was made for
  int page_index = -1; // -1 for control jobs
  double scale = 1.0;  // pixels per point
  QString purpose;     // "page", "thumb", "reload" or "quit"
  QString key;         // "page:{i}" or "thumb:{i}"; empty for control jobs
  int priority = 5;    // lower is served first

  // Priorities by purpose: quit outranks everything, then reload, then the editor's page,
  // then thumbnails.
  static constexpr int QUIT_PRIORITY = -1;
  static constexpr int RELOAD_PRIORITY = 0;
  static constexpr int PAGE_PRIORITY = 1;
  static constexpr int THUMB_PRIORITY = 5;

  static RenderJob page(int generation, int page_index, double scale) {
    return {generation,
            page_index,
            scale,
            QStringLiteral("page"),
            QStringLiteral("page:%1").arg(page_index),
            PAGE_PRIORITY};
  }
  static RenderJob thumb(int generation, int page_index, double scale) {
    return {generation,
            page_index,
            scale,
            QStringLiteral("thumb"),
            QStringLiteral("thumb:%1").arg(page_index),
            THUMB_PRIORITY};
  }
  static RenderJob reload(int generation) {
    return {generation, -1, 1.0, QStringLiteral("reload"), {}, RELOAD_PRIORITY};
  }
  static RenderJob quit() { return {0, -1, 1.0, QStringLiteral("quit"), {}, QUIT_PRIORITY}; }
};
