// A small HTTP/1.1 server on 127.0.0.1 for tests of the network paths. It lives on the test's
// thread: it answers while the code under test runs Qt's event loop (the request helper runs
// its own), so no second thread is needed.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace fixtures {

class LocalHttpServer : public QObject {
public:
  enum class Mode {
    Normal,   // the status and the whole body
    Truncate, // the full Content-Length, half the body, then the connection closes
    Silent,   // reads the request and never answers
  };
  struct Route {
    int status = 200;
    QByteArray body;
    Mode mode = Mode::Normal;
  };

  // Listens on 127.0.0.1 at a free port; unknown paths answer 404.
  LocalHttpServer();
  ~LocalHttpServer() override;

  // "http://127.0.0.1:<port><path>".
  QString url(const QString& path) const;
  void set(const QString& path, const Route& route);
  // How many requests reached `path`.
  int hits(const QString& path) const { return hits_.value(path); }
  // The User-Agent header of every request, in order.
  const QStringList& user_agents() const { return agents_; }

private:
  void on_connection();
  void on_ready(QTcpSocket* socket);

  QTcpServer* server_ = nullptr;
  QMap<QString, Route> routes_;
  QMap<QString, int> hits_;
  QStringList agents_;
  QMap<QTcpSocket*, QByteArray> pending_;
};

} // namespace fixtures
