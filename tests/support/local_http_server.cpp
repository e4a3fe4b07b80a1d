/*
 * Serves canned answers over loopback HTTP and records what was asked. Each accepted socket gets a
 * buffer in `pending_`, which collects bytes until the request's headers are complete. The request
 * is then logged, its path looked up in the routes, and the reply written according to the route's
 * mode. Everything runs from socket signals, so answers need a running event loop.
 */
#include "support/local_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace fixtures {

LocalHttpServer::LocalHttpServer() : server_(new QTcpServer(this)) {
  server_->listen(QHostAddress::LocalHost, 0);
  connect(server_, &QTcpServer::newConnection, this, &LocalHttpServer::on_connection);
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void LocalHttpServer::set(const QString& path, const Route& route) { routes_[path] = route; }

void LocalHttpServer::on_connection() {
  // One signal may stand for several waiting connections, so the queue is drained.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    pending_[socket] = QByteArray();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      pending_.remove(socket);
      socket->deleteLater();
    });
  }
}

void LocalHttpServer::on_ready(QTcpSocket* socket) {
  // Bytes arriving after the request was taken are ignored.
  if (!pending_.contains(socket))
    return;
  QByteArray& request = pending_[socket];
  request += socket->readAll();
  // Headers can arrive in pieces; nothing is counted until the blank line is there.
  const qsizetype end = request.indexOf("\r\n\r\n");
  if (end < 0)
    return;
  const QList<QByteArray> lines = request.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  const QString path = QString::fromLatin1(first.value(1));
  for (const QByteArray& line : lines)
    if (line.toLower().startsWith("user-agent:"))
      agents_ << QString::fromUtf8(line.mid(11).trimmed());
  // Counted before the route lookup, so 404 and silent paths count too. The key includes any query
  // string.
  hits_[path] += 1;
  pending_.remove(socket); // one request per connection

  const Route route = routes_.value(path, Route{404, QByteArrayLiteral("not found"), Mode::Normal});
  if (route.mode == Mode::Silent)
    return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
  head += "Content-Type: application/octet-stream\r\n";
  // Truncate still announces the full size: a 10-byte body promises 10 and sends 5.
  head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head);
  socket->write(route.mode == Mode::Truncate ? route.body.left(route.body.size() / 2) : route.body);
  socket->disconnectFromHost();
}

} // namespace fixtures
