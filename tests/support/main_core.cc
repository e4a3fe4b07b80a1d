// Entry point of the core tests: a QCoreApplication-free-by-default run with a hermetic
// environment. Tests that need Qt's event loop create their own QCoreApplication.
#include "support/hermetic.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testenv::make_hermetic();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
