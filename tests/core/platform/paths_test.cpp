/*
 * Checks that asset paths hang off Qt's application folder and come out the same from eight
 * threads at once.
 */
#include "core/platform/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(Paths, AppDirIsTheExecutablesFolderFromAnyThread) {
  EXPECT_EQ(app_dir(), QCoreApplication::applicationDirPath());
  std::vector<QString> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &seen] {
      // Each thread writes only its own element and the vector never grows, so no lock is needed.
      for (int i = 0; i < 200; ++i)
        seen[t] = asset_path(QStringLiteral("fonts/x.ttf"));
    });
  for (auto& th : threads)
    th.join();
  for (const QString& s : seen)
    EXPECT_EQ(s, app_dir() + "/assets/fonts/x.ttf");
}
