// The program's request path for HTTP downloads into files (the updater's in-memory client,
// core/update/net_request.h, uses the same User-Agent and address rule): every request carries the
// program's own User-Agent, follows no redirect to a weaker scheme, and lands in a file only whole.
//
// Synchronous: the calling thread runs a local event loop for the transfer, so it must be a
// thread with a Qt event dispatcher (the GUI thread, a QThread, or the main thread of a
// program with a QCoreApplication). Nothing here is shared between calls.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// "Morvena/<version> (+<site>)", sent with every request.
QString user_agent();

// Whether the program may fetch from `url`: https anywhere, plain http only to a loopback
// address (127.0.0.0/8, ::1 or "localhost"), which local test servers use. Anything else
// (other schemes, http to the network) is refused, as a plain download could be swapped on
// the way.
bool url_allowed(const QUrl& url);

struct DownloadLimits {
  int timeout_ms = 60000;                 // the whole transfer, connection included
  qint64 max_bytes = 200LL * 1024 * 1024; // a larger body is refused (announced or received)
};

// Downloads `url` into `path`: the body goes to a temporary file beside it (the name up to
// its last dot, then ".part": "ita.traineddata" → "ita.part") and is renamed onto `path`
// only after the transfer is complete (status 200, the announced length received, within
// the limits) and `accept` (when given) approves the finished temporary file. On any
// failure the temporary file is removed, `path` is left as it was and MorvenaError is
// thrown with a short cause ("HTTP 404", "tempo scaduto", …).
void download_to_file(const QUrl& url, const QString& path, const DownloadLimits& limits = {},
                      const std::function<bool(const QString& temp_path)>& accept = {});
