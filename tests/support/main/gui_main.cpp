/*
 * Runs the widget tests the same way as the core runner, but on a QApplication.
 */
#include "case_reset.h"
#include "isolated_environment.h"
#include "platform/WorkerPool.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  // The final 0 keeps a platform already set, so widgets run without a display unless the caller
  // asks otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication::setOrganizationName("Tunora");
  QCoreApplication::setApplicationName("TunoraTest");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  tunora::test::resetBeforeEachCase();
  const int status = RUN_ALL_TESTS();
  platform::joinWorkerThreads();
  return status;
}
