/*
 * Runs the non-GUI tests: XDG folders are redirected before Qt starts, app state is reset before
 * each case, and worker threads are joined after the last case.
 */
#include "case_reset.h"
#include "isolated_environment.h"
#include "platform/WorkerPool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  tunora::test::IsolatedEnvironment environment;
  QCoreApplication::setOrganizationName("Tunora");
  QCoreApplication::setApplicationName("TunoraTest");
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  tunora::test::resetBeforeEachCase();
  const int status = RUN_ALL_TESTS();
  platform::joinWorkerThreads();
  return status;
}
