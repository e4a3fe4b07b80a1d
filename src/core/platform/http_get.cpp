/*
 * Downloads one URL to a file, blocking the caller in a local event loop until the reply finishes.
 * The body goes to a ".part" file beside the target, while the signal handlers note problems in
 * the shared `failure` string. The checks after the loop run only while that string is empty, so
 * an earlier cause is not overwritten. The target is replaced once they have all passed; otherwise
 * the partial file is removed and `failure` is thrown.
 */
#include "core/platform/http_get.h"

#include "core/i18n/i18n.h"
#include "core/platform/errors.h"
#include "core/platform/version.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The product's web site, named in the User-Agent so that servers can reach its makers.
const QString PRODUCT_SITE = QStringLiteral("https://morvena.app");

QString temp_path_for(const QString& path) {
  // Only the last extension is replaced: "a.tar.gz" becomes "a.tar.part". Staying in the same
  // folder lets the final rename work without copying.
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".part"));
}

} // namespace

QString user_agent() {
  return QStringLiteral("Morvena/") + APP_VERSION + QStringLiteral(" (+") + PRODUCT_SITE +
         QLatin1Char(')');
}

bool url_allowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty())
    return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https"))
    return true;
  if (scheme != QLatin1String("http"))
    return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost"))
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

void download_to_file(const QUrl& url, const QString& path, const DownloadLimits& limits,
                      const std::function<bool(const QString&)>& accept) {
  if (!url_allowed(url))
    throw MorvenaError(fill(::tr("indirizzo non ammesso: {}"), {url.toDisplayString()}));
  const QString temp = temp_path_for(path);
  QFile out(temp);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw MorvenaError(fill(::tr("impossibile scrivere {}: {}"), {temp, out.errorString()}));

  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, user_agent());
  // Redirects are followed only to https (or within loopback), never down to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  // This limit ends a transfer in which no data moves; `deadline` below applies the same number of
  // milliseconds to the whole download, so a slow trickle ends too.
  request.setTransferTimeout(limits.timeout_ms);
  QNetworkReply* reply = manager.get(request);

  QString failure;
  qint64 received = 0;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    // The reason is set before abort(), because aborting finishes the reply with
    // OperationCanceledError, which the checks after the loop would otherwise report as a timeout.
    if (failure.isEmpty())
      failure = tr("tempo scaduto");
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
    if (!url_allowed(target)) {
      failure = fill(tr("reindirizzamento non ammesso: {}"), {target.toDisplayString()});
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Refuses as soon as the headers announce too much, before the body is fetched; exactly
    // max_bytes is accepted.
    if (length.isValid() && length.toLongLong() > limits.max_bytes && failure.isEmpty()) {
      failure = tr("file troppo grande");
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray chunk = reply->readAll();
    // The bytes are counted as they arrive, since Content-Length may be absent or wrong. The check
    // comes before the write, so the partial file never grows past max_bytes.
    received += chunk.size();
    if (received > limits.max_bytes) {
      if (failure.isEmpty())
        failure = tr("file troppo grande");
      reply->abort();
      return;
    }
    if (out.write(chunk) != chunk.size() && failure.isEmpty()) {
      failure = fill(tr("scrittura non riuscita: {}"), {out.errorString()});
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(limits.timeout_ms);
  loop.exec();
  deadline.stop();

  // Bytes can still be waiting in the reply when it finishes; they go through the same limit and
  // write checks.
  if (failure.isEmpty() && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    received += rest.size();
    if (received > limits.max_bytes)
      failure = tr("file troppo grande");
    else if (out.write(rest) != rest.size())
      failure = fill(tr("scrittura non riuscita: {}"), {out.errorString()});
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (failure.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
    failure = tr("tempo scaduto");
  // The status comes before Qt's own error so that a missing page reads "HTTP 404". Status 0 means
  // no HTTP answer arrived, and the network error below explains why.
  if (failure.isEmpty() && status != 0 && status != 200)
    failure = QStringLiteral("HTTP %1").arg(status);
  if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
    failure = reply->errorString();
  if (failure.isEmpty() && status != 200)
    failure = tr("risposta non valida");
  // If 1000 bytes were announced and 600 arrived, the message says "600 di 1000". Without the
  // header this check is skipped.
  if (failure.isEmpty() && length.isValid() && length.toLongLong() != received)
    failure = QStringLiteral("trasferimento incompleto (%1 di %2 byte)")
                  .arg(received)
                  .arg(length.toLongLong());
  if (failure.isEmpty() && received == 0)
    failure = QStringLiteral("file vuoto");
  reply->deleteLater();
  if (failure.isEmpty() && !out.flush())
    failure = fill(tr("scrittura non riuscita: {}"), {out.errorString()});
  // Closed before `accept` runs, so that it sees the complete file on disk.
  out.close();
  if (failure.isEmpty() && accept && !accept(temp))
    failure = tr("il file ricevuto non è valido");
  if (failure.isEmpty()) {
    // QFile::rename refuses an existing destination, so the old file has to go first.
    QFile::remove(path);
    if (!QFile::rename(temp, path))
      failure = fill(tr("impossibile creare {}"), {path});
  }
  if (!failure.isEmpty()) {
    QFile::remove(temp);
    throw MorvenaError(failure);
  }
}
