// Language data fetched from a local HTTP server started by the test: a whole file lands,
// every broken download (404, truncated body, silence, not a data file) leaves nothing.
#include "core/platform/errors.h"
#include "core/platform/http_get.h"
#include "core/platform/log.h"
#include "core/tools/tesseract.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the language download against a small HTTP server inside the test process and checks what
// ends up on disk. A LocalServer is set to one way of answering, and its url() is handed to
// download_to_file or ensure_languages. While those wait in their event loop, the server's signals
// fire on the same thread, so no second thread is needed. The server also records the number of
// requests and the user agent, which shows whether a call went to the network at all. The real
// English model installed on the system serves as the valid body.
const QString SYSTEM_ENG = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

// A one-shot HTTP server on 127.0.0.1 answering every request in one way. It runs on the
// test's thread: the download's own event loop serves it.
class LocalServer {
public:
  enum class Mode { Serve, NotFound, Truncated, Silent };
  LocalServer(Mode mode, QByteArray body = {}) : mode_(mode), body_(std::move(body)) {
    // Without a port number the system picks a free one, so tests cannot collide. url() reads that
    // port, which is why listening starts in the constructor.
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the loop takes them until
      // nextPendingConnection returns null.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // The socket is also the context object, so the connection disappears together with it.
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
      }
    });
  }
  QString url() const { return QString("http://127.0.0.1:%1/data/").arg(server_.serverPort()); }
  int requests() const { return requests_; }
  QString last_user_agent() const { return user_agent_; }

private:
  void answer(QTcpSocket* s) {
    // TCP may deliver the request in pieces. They are gathered in request_ until the blank line
    // that ends the headers, and nothing is answered before that. The buffer is shared by all
    // sockets, so requests must come one after the other.
    request_ += s->readAll();
    if (!request_.contains("\r\n\r\n"))
      return;
    ++requests_;
    // "user-agent:" has 11 characters, and the value starts after them. Trimming also removes the
    // carriage return left over from splitting at the line feed.
    for (const QByteArray& line : request_.split('\n'))
      if (line.toLower().startsWith("user-agent:"))
        user_agent_ = QString::fromUtf8(line.mid(11).trimmed());
    // Emptied before answering, so that the next request is not counted together with this one.
    request_.clear();
    switch (mode_) {
    case Mode::Serve:
      s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) +
               "\r\nConnection: close\r\n\r\n" + body_);
      // The socket closes only after the pending bytes are written, so the body arrives whole.
      s->disconnectFromHost();
      break;
    case Mode::NotFound:
      s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
      s->disconnectFromHost();
      break;
    case Mode::Truncated:
      // The header promises the full size while only half is sent: for 1000 bytes, 500. The client
      // can notice the loss only by comparing the two.
      s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) +
               "\r\nConnection: close\r\n\r\n" + body_.left(body_.size() / 2));
      s->flush();
      s->disconnectFromHost();
      break;
    case Mode::Silent:
      break; // the connection stays open, nothing comes
    }
  }

  Mode mode_;
  QByteArray body_;
  QTcpServer server_;
  QByteArray request_;
  int requests_ = 0;
  QString user_agent_;
};

DownloadLimits quick() {
  DownloadLimits l;
  // Short enough that the silent server does not hold up the test, which has to wait for the full
  // timeout.
  l.timeout_ms = 1500;
  return l;
}

} // namespace

TEST(LanguageData, OnlyHttpsOrLoopbackAddressesAreFetched) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c : {Case{"https://example.org/eng.traineddata", true},
                        Case{"http://127.0.0.1:8080/x", true}, Case{"http://127.8.0.1/x", true},
                        Case{"http://[::1]/x", true}, Case{"http://localhost/x", true},
                        Case{"http://example.org/x", false}, Case{"http://10.0.0.1/x", false},
                        Case{"ftp://127.0.0.1/x", false}, Case{"file:///etc/passwd", false}})
    EXPECT_EQ(url_allowed(QUrl(c.url)), c.allowed) << c.url;
  QTemporaryDir dir;
  EXPECT_THROW(download_to_file(QUrl("http://example.org/x"), dir.filePath("x"), quick()),
               MorvenaError);
}

TEST(LanguageData, AWholeFileLandsAndEveryBrokenDownloadLeavesNothing) {
  const QByteArray eng = fixtures::read_file(SYSTEM_ENG);
  // The test needs the English model of the system package. Without it the "whole" case would
  // serve an empty body and fail for a misleading reason.
  ASSERT_FALSE(eng.isEmpty());
  struct Case {
    const char* name;
    LocalServer::Mode mode;
    QByteArray body;
    bool lands;
    // The text the error message must contain. Left empty, only the failure itself is checked.
    QString cause;
  };
  // The HTML page arrives complete and with status 200, so only the content check can turn it
  // down. The empty body likewise has a matching Content-Length of 0.
  const QList<Case> cases = {
      {"whole", LocalServer::Mode::Serve, eng, true, {}},
      {"404", LocalServer::Mode::NotFound, {}, false, "HTTP 404"},
      {"truncated", LocalServer::Mode::Truncated, eng, false, {}},
      {"silent", LocalServer::Mode::Silent, {}, false, "tempo scaduto"},
      {"not data", LocalServer::Mode::Serve, "<html>hello</html>", false, {}},
      {"empty", LocalServer::Mode::Serve, {}, false, {}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so that the listing below shows only what this download left.
    QTemporaryDir dir;
    LocalServer server(c.mode, c.body);
    const QString target = dir.filePath("eng.traineddata");
    QString failure;
    try {
      download_to_file(QUrl(server.url() + "eng.traineddata"), target, quick(),
                       &looks_like_traineddata);
    } catch (const MorvenaError& e) {
      failure = e.message();
    }
    EXPECT_EQ(failure.isEmpty(), c.lands) << c.name << ": " << failure.toStdString();
    if (!c.cause.isEmpty())
      EXPECT_TRUE(failure.contains(c.cause)) << c.name << ": " << failure.toStdString();
    EXPECT_EQ(QFileInfo::exists(target), c.lands) << c.name;
    if (c.lands)
      EXPECT_EQ(fixtures::read_file(target), eng);
    // No temporary file stays behind, whatever happened.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              c.lands ? QStringList{"eng.traineddata"} : QStringList{})
        << c.name;
    // This holds for the failing cases too, because the server notes the header before it picks
    // its answer.
    EXPECT_TRUE(server.last_user_agent().startsWith("Morvena/")) << c.name;
  }
}

TEST(LanguageData, AMissingLanguageIsDownloadedOnceIntoTheUserFolder) {
  // "xyz" is no language of the system: its data comes from the local server (the English
  // model under another name), lands in the data folder's "tessdata" and is used from then on.
  const QString user = user_tessdata();
  // A model left by an earlier run would be found at once, and the request count of 1 would not be
  // reached.
  QDir(user).removeRecursively();
  LocalServer server(LocalServer::Mode::Serve, fixtures::read_file(SYSTEM_ENG));
  const QString exe = find_tesseract().value_or("");
  ASSERT_FALSE(exe.isEmpty());
  // No folder is returned when the system already has the language, so the caller can leave
  // Tesseract's own data path alone.
  EXPECT_EQ(ensure_languages(exe, "eng"), std::nullopt);
  EXPECT_EQ(ensure_languages(exe, "xyz", server.url(), 5000), user);
  EXPECT_EQ(server.requests(), 1);
  EXPECT_TRUE(QFileInfo::exists(QDir(user).filePath("xyz.traineddata")));
  EXPECT_TRUE(available_languages(exe, user).contains("xyz"));
  // The second call returns the same folder without a request: the count below stays at 1.
  EXPECT_EQ(ensure_languages(exe, "xyz", server.url(), 5000), user);
  EXPECT_EQ(server.requests(), 1);
  QDir(user).removeRecursively();
}

TEST(LanguageData, AFailedDownloadNamesTheLanguageAndLeavesNoFile) {
  const QString user = user_tessdata();
  QDir(user).removeRecursively();
  LocalServer server(LocalServer::Mode::NotFound);
  const QString exe = find_tesseract().value_or("");
  try {
    // English is present and only "qqq" is missing, so the message has to name that one and not
    // the whole list.
    ensure_languages(exe, "eng+qqq", server.url(), 5000);
    ADD_FAILURE() << "no failure";
  } catch (const LanguageDataError& e) {
    EXPECT_EQ(e.message(), "download dati lingua 'qqq' fallito: HTTP 404");
  }
  EXPECT_FALSE(QFileInfo::exists(QDir(user).filePath("qqq.traineddata")));
  EXPECT_FALSE(QFileInfo::exists(QDir(user).filePath("qqq.part")));
  // The name becomes part of a file path and of the address, so "../x" is refused with another
  // exception type, as a bad argument and not as a failed download.
  EXPECT_THROW(ensure_languages(exe, "eng+../x", server.url()), ArgumentError);
  QDir(user).removeRecursively();
}
