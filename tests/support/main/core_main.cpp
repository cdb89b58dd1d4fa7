#include "isolated_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  QCoreApplication::setOrganizationName("Tunora");
  QCoreApplication::setApplicationName("TunoraTest");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
