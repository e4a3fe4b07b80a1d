// Signing services on 127.0.0.1 for tests, each answered by the openssl program: a timestamp
// authority (openssl ts -reply), an OCSP responder (openssl ocsp) and files such as CRLs.
// The server runs on its own thread, so it answers code under test on the test's thread and
// morvena-cli started from a test alike. Nothing reaches the network; every file lives in a
// temporary folder owned by the caller. Constructors throw std::runtime_error when openssl
// fails or is missing (the message names the package).
#pragma once

#include "support/test_identities.h"
#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace fixtures {

// A small HTTP/1.1 server: one request per connection, served one after the other.
class ThreadedHttpServer : public QThread {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/octet-stream";
  };
  // The handler gets the method ("GET"/"POST"), the path (with its query) and the body.
  using Handler =
      std::function<Answer(const QByteArray& method, const QString& path, const QByteArray& body)>;

  explicit ThreadedHttpServer(Handler handler);
  ~ThreadedHttpServer() override; // stops the thread

  // "http://127.0.0.1:<port><path>".
  QString url(const QString& path) const;
  // How many requests arrived so far.
  int requests() const;

private:
  void run() override;

  Handler handler_;
  quint16 port_ = 0;
  QSemaphore listening_;
  mutable QMutex mutex_;
  int requests_ = 0;
};

// A timestamp authority: a CA "Morvena Test TSA CA" and a timestamping certificate it issued
// (extended key usage timeStamping, critical), answering at url("/tsa").
class LocalTsa {
public:
  explicit LocalTsa(const QString& dir);
  QString url() const { return server_->url(QStringLiteral("/tsa")); }
  QString ca_cert() const { return ca_; } // PEM
  int requests() const { return server_->requests(); }
  // When set, each answer is changed by this function before it is sent (attacks).
  std::function<QByteArray(const QByteArray& response)> tamper;

private:
  QString dir_, config_, ca_, cert_, key_;
  std::unique_ptr<ThreadedHttpServer> server_;
};

// A small certification authority of its own with the services a long-term signature needs,
// all on one local server: "Morvena LTV Root CA" (the trust anchor), a signer "Anna Verdi"
// and a revoked signer "Rosa Revocata" (both with the OCSP address and the CRL distribution
// point of this server in their certificates, the CA's certificate at its caIssuers address),
// a timestamp authority with the same, and an OCSP responder certificate (OCSPSigning,
// no-check) that answers for the CA.
class LocalPki {
public:
  explicit LocalPki(const QString& dir);
  QString ca_cert() const { return ca_; }
  const TestIdentity& signer() const { return signer_; }
  const TestIdentity& revoked() const { return revoked_; }
  QString tsa_url() const { return server_->url(QStringLiteral("/tsa")); }
  // Requests per path ("/ocsp", "/crl", "/tsa", "/ca.crt").
  int hits(const QString& path) const;
  // When true, the OCSP and CRL addresses answer 503 (the revocation data cannot be had).
  void set_revocation_down(bool down);

private:
  ThreadedHttpServer::Answer answer(const QByteArray& method, const QString& path,
                                    const QByteArray& body);
  QString dir_, ca_, ca_key_, ocsp_cert_, ocsp_key_, tsa_config_, crl_der_, index_;
  TestIdentity signer_, revoked_;
  mutable QMutex mutex_;
  QMap<QString, int> hits_;
  bool down_ = false;
  std::unique_ptr<ThreadedHttpServer> server_;
};

} // namespace fixtures
