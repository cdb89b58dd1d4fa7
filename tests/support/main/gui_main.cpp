#include "isolated_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication::setOrganizationName("Tunora");
  QCoreApplication::setApplicationName("TunoraTest");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
