// Limits on what one client may do that costs others: counted on what it
// cannot change at will as well as on what it can.

#include "ServerHarness.h"

namespace tunora::test {
namespace {

Answer requestCode(ApiClient& client, const std::string& mobile) {
  return client.post("common/vcode", {{"code", "86"}, {"mobile", mobile}, {"time", "1"}});
}

TEST(AbuseLimitsTest, SignInCodesAreLimitedPerDeviceAndPerAddress) {
  TestServer server([](server::ServiceSettings& settings) {
    settings.limits.codesPerDevicePerHour = 3;
    settings.limits.codesPerAddressPerHour = 5;
  });
  ApiClient first = server.client("device-1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(requestCode(first, "1390000010" + std::to_string(i)).code(), 0) << i;
  const Answer fourth = requestCode(first, "13900000104");
  EXPECT_EQ(fourth.code(), 429) << "a fourth number from one device";
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(fourth.message(), "验证码发送过于频繁，请稍后再试");
  EXPECT_FALSE(server.codeFor("+86 13900000104")) << "no code went out";

  ApiClient second = server.client("device-2");
  for (int i = 5; i < 7; ++i) EXPECT_EQ(requestCode(second, "1390000010" + std::to_string(i)).code(), 0) << i;
  ApiClient third = server.client("device-3");
  EXPECT_EQ(requestCode(third, "13900000107").code(), 429) << "a new device key from the same address";
}

TEST(AbuseLimitsTest, BulletsArePacedPerUser) {
  TestServer server([](server::ServiceSettings& settings) { settings.limits.bulletsPerUserPerMinute = 3; });
  ApiClient client = server.client();
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  const Params bullet = {{"songId", "song03"}, {"content", "好"}, {"timepoint", "1000"}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.post("bullet", bullet).code(), 0) << i;
  const Answer refused = client.post("bullet", bullet);
  EXPECT_EQ(refused.code(), 429);
  EXPECT_FALSE(refused.message().empty());
}

TEST(AbuseLimitsTest, APlayCountsOncePerDeviceAndBoundedlyPerAddress) {
  TestServer server([](server::ServiceSettings& settings) { settings.limits.playsPerAddressPerWindow = 2; });
  const int64_t start = server.playCount("song04");
  ASSERT_GE(start, 0);
  struct Visit {
    const char* device;
    int counted;  // plays counted since the start
  };
  for (const Visit& visit :
       {Visit{"device-1", 1}, Visit{"device-1", 1}, Visit{"device-2", 2}, Visit{"device-3", 2}}) {
    SCOPED_TRACE(visit.device);
    EXPECT_EQ(server.client(visit.device).get("song/song04").code(), 0);
    EXPECT_EQ(server.playCount("song04"), start + visit.counted);
  }
}

TEST(AbuseLimitsTest, ReportsAndTuneRequestsAreNotDodgedByANewDeviceKey) {
  TestServer server([](server::ServiceSettings& settings) {
    settings.limits.reportsPerAddressPerHour = 2;
    settings.limits.tuneRequestsPerAddressPerHour = 2;
  });
  struct Action {
    const char* name;
    std::function<Answer(ApiClient&, int)> send;
  };
  const Action actions[] = {
      {"report",
       [](ApiClient& c, int i) { return c.post("song/song0" + std::to_string(i + 1) + "/report"); }},
      {"tune request",
       [](ApiClient& c, int i) {
         return c.post("common/include_tune", {{"tuneName", "曲" + std::to_string(i)}});
       }},
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.name);
    for (int i = 0; i < 3; ++i) {
      ApiClient fresh = server.client(std::string(action.name) + "-device-" + std::to_string(i));
      const Answer answer = action.send(fresh, i);
      EXPECT_EQ(answer.code(), i < 2 ? 0 : 429) << i;
    }
  }
}

}  // namespace
}  // namespace tunora::test
