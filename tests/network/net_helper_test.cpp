/*
 * Checks that QVNetHelper's three reachability queries follow the shared Reachability monitor,
 * whose status each case forces with setOverride and TearDown clears so no forced status reaches
 * later tests. Offline gives all false, and WiFi and mobile data are each reachable through only
 * their own route.
 */
#include "network/QVNetHelper.h"
#include "platform/Reachability.h"

#include <gtest/gtest.h>

namespace {

using Status = platform::Reachability::Status;

struct ReachabilityCase {
  const char* name;
  Status status;
  bool reachable;
  bool viaWiFi;
  bool viaWWAN;
};

class NetHelperTest : public ::testing::TestWithParam<ReachabilityCase> {
 protected:
  void TearDown() override { platform::Reachability::shared().clearOverride(); }
};

TEST_P(NetHelperTest, AnswersFromTheSharedMonitor) {
  platform::Reachability::shared().setOverride(GetParam().status);
  EXPECT_EQ(QVNetHelper::isReachable(), GetParam().reachable);
  EXPECT_EQ(QVNetHelper::isReachableViaWiFi(), GetParam().viaWiFi);
  EXPECT_EQ(QVNetHelper::isReachableViaWWAN(), GetParam().viaWWAN);
}

INSTANTIATE_TEST_SUITE_P(
    States, NetHelperTest,
    ::testing::Values(ReachabilityCase{"Offline", Status::NotReachable, false, false, false},
                      ReachabilityCase{"WiFi", Status::ViaWiFi, true, true, false},
                      ReachabilityCase{"MobileData", Status::ViaWWAN, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
