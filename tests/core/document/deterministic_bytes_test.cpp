// The same document gives the same bytes, whatever the time: files without /ID would
// otherwise get one made from the clock.
#include "core/document/document.h"
#include "core/tools/pdf_tools.h"
#include "support/pdf_fixtures.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

TEST(DeterministicBytes, WritesDoNotDependOnTheClock) {
  QTemporaryDir dir;
  const QString path = dir.filePath("doc.pdf");
  fixtures::write_file(path, fixtures::blank_pdf(612, 792, 2));
  PdfDocument first, second;
  first.open_pdf(path);
  const QByteArray a = first.tobytes();
  const QByteArray compressed_a = compress_pdf(a, QStringLiteral("Equilibrata"));
  QThread::msleep(1100); // across a second boundary, where a clock-made /ID would change
  second.open_pdf(path);
  EXPECT_EQ(second.tobytes(), a);
  EXPECT_EQ(compress_pdf(a, QStringLiteral("Equilibrata")), compressed_a);
}
