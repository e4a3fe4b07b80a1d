#include "core/update/net_request.h"

#include "core/platform/http_get.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/version.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace net {

namespace {
constexpr qint64 kChunk = 65536;
} // namespace

// One rule for the whole program: the download path of core/platform states it.
QString user_agent() { return ::user_agent(); }

bool allowed_url(const QUrl& url) { return url_allowed(url); }

namespace {

// One request: a GET, or a POST of `post_body` when it is given.
void transfer(const QUrl& url, const QByteArray* post_body, const QByteArray& content_type,
              int timeout_ms, qint64 max_bytes,
              const std::function<void(const QByteArray&)>& sink) {
  if (!allowed_url(url))
    throw MorvenaError(fill(::tr("indirizzo rifiutato (solo https): {}"),
                            {url.toDisplayString(QUrl::RemoveUserInfo)}));
  QNetworkAccessManager manager;
  manager.setCookieJar(nullptr);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(timeout_ms);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  if (post_body)
    request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(content_type));
  std::unique_ptr<QNetworkReply> reply(post_body ? manager.post(request, *post_body)
                                                 : manager.get(request));

  QString failure; // set by our own aborts, which Qt reports only as "canceled"
  qint64 received = 0;
  std::exception_ptr sink_failure;
  QEventLoop loop;
  auto drain = [&] {
    while (failure.isEmpty() && reply->bytesAvailable() > 0) {
      const QByteArray piece = reply->read(kChunk);
      if (piece.isEmpty())
        break;
      received += piece.size();
      if (received > max_bytes) {
        failure = fill(tr("risposta troppo grande (oltre {} byte)"), {QString::number(max_bytes)});
        reply->abort();
        return;
      }
      // Nothing may be thrown through Qt's event loop: the sink's failure ends the
      // transfer and is raised again once the loop is left.
      try {
        sink(piece);
      } catch (...) {
        sink_failure = std::current_exception();
        failure = QStringLiteral("scrittura interrotta");
        reply->abort();
        return;
      }
    }
  };
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
  QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
    if (allowed_url(target)) {
      emit reply->redirectAllowed();
      return;
    }
    failure = QStringLiteral("reindirizzamento rifiutato: %1")
                  .arg(target.toDisplayString(QUrl::RemoveUserInfo));
    reply->abort();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A background check is stopped by the window when the program quits.
  QTimer interruption;
  QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
    if (QThread::currentThread()->isInterruptionRequested()) {
      failure = QStringLiteral("interrotto");
      reply->abort();
    }
  });
  interruption.start(100);
  if (!reply->isFinished())
    loop.exec();
  interruption.stop();
  drain();

  if (sink_failure)
    std::rethrow_exception(sink_failure);
  if (!failure.isEmpty())
    throw MorvenaError(failure);
  if (reply->error() == QNetworkReply::OperationCanceledError ||
      reply->error() == QNetworkReply::TimeoutError)
    throw MorvenaError(::tr("tempo scaduto"));
  if (reply->error() != QNetworkReply::NoError)
    throw MorvenaError(reply->errorString());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status < 200 || status > 299)
    throw MorvenaError(fill(::tr("risposta HTTP {}"), {QString::number(status)}));
  const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
  if (declared.isValid() && declared.toLongLong() != received)
    throw MorvenaError(fill(::tr("risposta troncata ({} di {} byte)"),
                            {QString::number(received), QString::number(declared.toLongLong())}));
}

} // namespace

void get_to(const QUrl& url, int timeout_ms, qint64 max_bytes,
            const std::function<void(const QByteArray&)>& sink) {
  transfer(url, nullptr, {}, timeout_ms, max_bytes, sink);
}

QByteArray post(const QUrl& url, const QByteArray& content_type, const QByteArray& body,
                int timeout_ms, qint64 max_bytes) {
  QByteArray answer;
  transfer(url, &body, content_type, timeout_ms, max_bytes,
           [&](const QByteArray& piece) { answer += piece; });
  return answer;
}

QByteArray get(const QUrl& url, int timeout_ms, qint64 max_bytes) {
  QByteArray body;
  get_to(url, timeout_ms, max_bytes, [&](const QByteArray& piece) { body += piece; });
  return body;
}

} // namespace net
