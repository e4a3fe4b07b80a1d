#include "core/i18n/i18n.h"

#include <gtest/gtest.h>

TEST(Fill, PositionalPlaceholdersInOrder) {
  EXPECT_EQ(fill("Aperto: {} — {} pagine", {"a.pdf", "3"}), "Aperto: a.pdf — 3 pagine");
  EXPECT_EQ(fill("{} e {}", {"uno"}), "uno e {}");
  EXPECT_EQ(fill("solo {}", {"x", "y"}), "solo x");
  // A value holding "{}" (a file name, say) is not filled by the next value.
  EXPECT_EQ(fill("{} + {}", {"strano{}.pdf", "b.pdf"}), "strano{}.pdf + b.pdf");
}
