// qpdf's messages lose the in-memory name it gives every document before they are shown.
#include "core/document/qpdf_io.h"

#include <gtest/gtest.h>

TEST(QpdfSourceName, IsRemovedFromTheFrontOnly) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"documento: file is damaged", "file is damaged"},
      {"documento (object 6 0, offset 120): expected dictionary", "expected dictionary"},
      {"documento (offset 9):", ""},
      {"page 3: documento: kept", "page 3: documento: kept"},
      {"documentone: not the name", "documentone: not the name"},
      {"  plain text  ", "plain text"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(without_qpdf_source_name(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}
