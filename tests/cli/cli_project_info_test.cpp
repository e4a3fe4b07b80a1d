// morvena-cli project-info on a saved project and on files that are not projects.
#include "core/project/project.h"
#include "support/pdf_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Saves a project from a document in memory, reads it back through the project-info command and
// compares the JSON with that document. The helper starts the program named by the MORVENA_CLI
// macro, waits up to 60 seconds and returns the exit code, handing over stdout only if the caller
// passes a place for it.
int run_cli(const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  p.start(QStringLiteral(MORVENA_CLI), args);
  p.waitForFinished(60000);
  if (out)
    *out = p.readAllStandardOutput();
  return p.exitCode();
}

TEST(CliProjectInfo, ListsPagesOverlayCountsAndAssets) {
  QTemporaryDir dir;
  PdfDocument doc;
  doc.open_bytes(fixtures::blank_pdf(200, 300, 2));
  // Page indexes start at 0, so both items land on the second page: pages[0] has to report 0
  // overlays and pages[1] 2.
  doc.set_page_items(1, {QVariantMap{{"type", "image"}, {"asset", "sig_1.png"}},
                         QVariantMap{{"type", "highlight"}}});
  const QString path = dir.filePath("p.morvena");
  save_project(path, doc, {{"sig_1.png", "12345"}});

  QByteArray out;
  ASSERT_EQ(run_cli({"project-info", path}, &out), 0);
  const QJsonObject o = QJsonDocument::fromJson(out).object();
  const QJsonArray pages = o["pages"].toArray();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].toObject()["id"].toString(), doc.page(0).id);
  EXPECT_EQ(pages[0].toObject()["width"].toDouble(), 200);
  EXPECT_EQ(pages[0].toObject()["height"].toDouble(), 300);
  EXPECT_EQ(pages[0].toObject()["overlays"].toInt(), 0);
  EXPECT_EQ(pages[1].toObject()["overlays"].toInt(), 2);
  // The size is the byte count of the saved asset, 5 for "12345". The whole array is compared, so
  // an extra asset or key fails too.
  EXPECT_EQ(o["assets"].toArray(), (QJsonArray{QJsonObject{{"name", "sig_1.png"}, {"size", 5}}}));

  fixtures::write_file(dir.filePath("no.morvena"), "not a zip");
  EXPECT_EQ(run_cli({"project-info", dir.filePath("no.morvena")}), 1);
  EXPECT_EQ(run_cli({"project-info"}), 2);
}

} // namespace
