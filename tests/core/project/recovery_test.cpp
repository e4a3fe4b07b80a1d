// The recovery session: what it writes, when a session counts as abandoned, what discard and
// the offer's helpers leave behind.
#include "core/project/recovery.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<PdfDocument> document_with_text(const QString& text) {
  auto doc = std::make_unique<PdfDocument>();
  doc->open_bytes(fixtures::blank_pdf(612, 792, 2));
  doc->set_page_items(1, {QVariantMap{{"type", "textbox"},
                                      {"rect", QVariantList{10, 20, 200, 40}},
                                      {"text", text},
                                      {"font", "helv"},
                                      {"size", 12.0}}});
  return doc;
}

QStringList files_of(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(RecoverySession, WritesTheProjectAndLeavesItToTheNextStartUnlessDiscarded) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("recovery");
  const auto doc = document_with_text(QString::fromUtf8("prima stesura — è"));
  const AssetMap assets{{"sig.png", QByteArray("png bytes")}};
  QString archive;
  {
    RecoverySession session(folder);
    session.submit(snapshot_project(*doc, assets), "contratto.pdf", "/home/u/contratto.pdf");
    session.flush();
    archive = session.archive_path();
    EXPECT_EQ(session.writes_done(), 1);
    // While the session lives, its lock says the work belongs to a running window.
    EXPECT_TRUE(abandoned_sessions(folder).isEmpty());
  } // destroyed without discard: as after a crash, the files stay and the lock is free

  const QList<RecoveryEntry> found = abandoned_sessions(folder);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].archive_path, archive);
  EXPECT_EQ(found[0].name, "contratto.pdf");
  EXPECT_EQ(found[0].source, "/home/u/contratto.pdf");
  EXPECT_LE(qAbs(found[0].saved_at.secsTo(QDateTime::currentDateTime())), 60);

  const LoadedProject back = load_project(found[0].archive_path);
  EXPECT_EQ(project_json(back.doc->pages()), project_json(doc->pages()));
  EXPECT_EQ(back.doc->page_count(), 2);

  remove_session(found[0]);
  EXPECT_TRUE(files_of(folder).isEmpty());

  RecoverySession session(folder);
  session.submit(snapshot_project(*doc, assets), "a.pdf", "");
  session.flush();
  EXPECT_FALSE(files_of(folder).isEmpty());
  session.discard();
  EXPECT_TRUE(files_of(folder).isEmpty());
  EXPECT_FALSE(session.active());
}

TEST(RecoverySession, OnlyTheNewestQueuedStateIsWrittenLast) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("recovery");
  QByteArray last_json;
  {
    RecoverySession session(folder);
    for (int i = 0; i < 30; ++i) {
      const auto doc = document_with_text(QStringLiteral("versione %1").arg(i));
      ProjectSnapshot snapshot = snapshot_project(*doc, {});
      last_json = snapshot.json;
      session.submit(std::move(snapshot), "doc.pdf", "");
    }
    session.flush();
    EXPECT_GE(session.writes_done(), 1);
    EXPECT_LE(session.writes_done(), 30);
  }
  const QList<RecoveryEntry> found = abandoned_sessions(folder);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(project_json(load_project(found[0].archive_path).doc->pages()), last_json);
}

TEST(RecoverySession, DescriptionsThatCannotBeReadAreNotOffered) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("recovery");
  QDir().mkpath(folder);
  // Neither an archive without a description, nor a description without an archive, nor
  // one that is not JSON.
  fixtures::write_file(folder + "/a.morvena", "x");
  fixtures::write_file(folder + "/b.json", R"({"name":"b.pdf"})");
  fixtures::write_file(folder + "/c.morvena", "x");
  fixtures::write_file(folder + "/c.json", "not json");
  EXPECT_TRUE(abandoned_sessions(folder).isEmpty());

  fixtures::write_file(folder + "/d.morvena", "not a zip");
  fixtures::write_file(folder + "/d.json", R"({"name":"d.pdf","saved":"bad"})");
  const QList<RecoveryEntry> found = abandoned_sessions(folder);
  ASSERT_EQ(found.size(), 1);
  EXPECT_TRUE(found[0].saved_at.isValid()); // the archive's time stands in
  set_session_aside(found[0]);
  EXPECT_TRUE(abandoned_sessions(folder).isEmpty());
  EXPECT_TRUE(QFile::exists(folder + "/d.morvena")); // kept for whoever looks
}
