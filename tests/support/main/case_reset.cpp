#include "case_reset.h"

#include "AppStateReset.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace tunora::test {
namespace {

void drainPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

class ResetBeforeEachCase : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& /*test*/) override {
    drainPostedEvents();
    resetAppState();
    // A reset may post notifications (the signed-out user); they belong to
    // the reset, not to the case.
    drainPostedEvents();
  }
};

}  // namespace

void resetBeforeEachCase() { testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachCase); }

}  // namespace tunora::test
