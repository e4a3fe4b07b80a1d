// core/update/ finds, downloads, verifies and stages new releases of the program: the
// request helper (this header), the signed release manifest (manifest.h), the safe release
// extraction (release_zip.h), the Windows swap script (swap_script.h) and the updater that
// ties them together (updater.h).
//
// The in-memory HTTP client of the updater (the manifest, the release archive). It shares the
// User-Agent and the address rule of the file download path in core/platform/http_get.h;
// every request is otherwise plain: no cookies, no credentials, redirects re-checked against
// the same address rule as the first request.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace net {

// The product's web site: named in the User-Agent and home of the default update manifest.
inline const QString PRODUCT_SITE = QStringLiteral("https://morvena.app");

// "Morvena/<version> (+<site>)": ::user_agent().
QString user_agent();

// Whether the program fetches from `url` at all: https to any host, or plain http to a
// loopback address only (127.0.0.0/8, ::1, "localhost"; local test servers). Anything else,
// a file: address included, is refused.
bool allowed_url(const QUrl& url);

// GETs `url` and hands the body to `sink` in pieces of at most 65536 bytes, in order.
// `timeout_ms` is the longest wait without any data moving; `max_bytes` caps the body.
// Throws MorvenaError on a refused address or redirect, a network or TLS failure, a time-out,
// an HTTP status other than 2xx, a body over `max_bytes`, a body shorter than its declared
// Content-Length, or when the calling QThread is asked to stop (requestInterruption).
// Any thread with a QCoreApplication in the process; blocks while it runs its own event loop.
void get_to(const QUrl& url, int timeout_ms, qint64 max_bytes,
            const std::function<void(const QByteArray& chunk)>& sink);

// get_to, collected into one array.
QByteArray get(const QUrl& url, int timeout_ms, qint64 max_bytes);

// POSTs `body` as `content_type` to `url` and returns the answer's body, under the same
// rules, limits and failures as get_to (a redirect is followed only as Qt re-sends the
// request). The protocol requests of signing (timestamps, revocation status) use it.
QByteArray post(const QUrl& url, const QByteArray& content_type, const QByteArray& body,
                int timeout_ms, qint64 max_bytes);

} // namespace net
