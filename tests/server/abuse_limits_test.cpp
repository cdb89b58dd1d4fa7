// Limits on what one client may do that costs others: counted on what it
// cannot change at will as well as on what it can.

#include "ServerHarness.h"

#include <cstdint>

namespace tunora::test {
namespace {

// Asks for a sign-in code for a +86 number. A refusal comes back as HTTP 429 with a message and
// `result.seconds`, which `waitOf` reads.
Answer requestCode(ApiClient& client, const std::string& mobile) {
  return client.post("common/vcode", {{"code", "86"}, {"mobile", mobile}, {"time", "1"}});
}
// Lets a temporary client from `server.client(...)` be passed in directly, so that one request can
// come from a new device key without a named variable.
Answer requestCode(ApiClient&& client, const std::string& mobile) { return requestCode(client, mobile); }

// The seconds a refusal carries for the client's countdown.
int64_t waitOf(const Answer& answer) { return answer.result().at("seconds").get<int64_t>(); }

// A household signs in with a few numbers from one device, each number as
// often as its own limits allow; a device that asks for many numbers is
// stopped, and so is an address whatever device keys it sends.
TEST(AbuseLimitsTest, SignInCodesAreLimitedPerNumberPerDeviceAndPerAddress) {
  // Trace with three numbers per device and six codes per address. device-1 gets codes for 100,
  // 101 and 102 (three sent), is refused 104, and gets 100 again once its 60-second resend wait
  // ends (four sent). device-2 adds 105 and 106 (six sent), so device-3's 107 is the seventh from
  // the address. This works only if the refused requests are not counted toward the six.
  TestServer server([](server::ServiceSettings& settings) {
    settings.limits.numbersPerDevicePerHour = 3;
    settings.limits.codesPerAddressPerHour = 6;
  });
  ApiClient family = server.client("device-1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(requestCode(family, "1390000010" + std::to_string(i)).code(), 0) << i;
  const Answer fourth = requestCode(family, "13900000104");
  EXPECT_EQ(fourth.status, 429) << "a fourth number from one device";
  EXPECT_EQ(fourth.message(), "这台设备获取验证码的号码过多，请 60 分钟后再试");
  EXPECT_GT(waitOf(fourth), 3500);
  EXPECT_LE(waitOf(fourth), 3600);
  EXPECT_FALSE(server.codeFor("+86 13900000104")) << "no code went out";

  // 100 is already one of the device's three numbers, so the per-device limit does not stop it;
  // only the resend interval does.
  const Answer again = requestCode(family, "13900000100");
  EXPECT_EQ(again.message(), "验证码发送过于频繁，请 60 秒后再试") << "within the resend interval";
  EXPECT_EQ(waitOf(again), 60);
  server.advanceClock(45);
  EXPECT_EQ(waitOf(requestCode(family, "13900000100")), 15) << "the wait runs down";
  server.advanceClock(15);
  EXPECT_EQ(requestCode(family, "13900000100").code(), 0) << "a number of the household gets its next code";

  ApiClient other = server.client("device-2");
  for (int i = 5; i < 7; ++i) EXPECT_EQ(requestCode(other, "1390000010" + std::to_string(i)).code(), 0) << i;
  // The address's first code went out 60 seconds of service clock ago, so its hour ends in 3540
  // seconds, which is 59 minutes.
  const Answer fromAddress = requestCode(server.client("device-3"), "13900000107");
  EXPECT_EQ(fromAddress.status, 429) << "a new device key from the same address";
  EXPECT_EQ(fromAddress.message(), "验证码发送过于频繁，请 59 分钟后再试")
      << "the address's first code frees its place in 59 minutes";
}

TEST(AbuseLimitsTest, ANumberGetsFewCodesAnHourWhicheverDevicesAsk) {
  // A 1-second resend interval means the 2-second clock steps keep the interval from refusing
  // anything, so only the per-number cap of two decides. Trace: codes go out at t=0 and t=2 and
  // the refusal comes at t=4, with a wait of 3600-4 = 3596 seconds; that is above 3590 and is
  // shown as 60 minutes.
  TestServer server([](server::ServiceSettings& settings) {
    settings.vcodeResendSeconds = 1;
    settings.limits.codesPerNumberPerHour = 2;
  });
  for (const char* device : {"device-1", "device-2"}) {
    EXPECT_EQ(requestCode(server.client(device), "13900000100").code(), 0) << device;
    server.advanceClock(2);
  }
  const Answer third = requestCode(server.client("device-3"), "13900000100");
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.message(), "验证码发送过于频繁，请 60 分钟后再试");
  EXPECT_GT(waitOf(third), 3590) << "until the first of the two leaves the hour";
  // The cap is kept per number, so a different number from the same new device still gets its
  // code.
  EXPECT_EQ(requestCode(server.client("device-3"), "13900000101").code(), 0)
      << "another number is not held up";
}

TEST(AbuseLimitsTest, BulletsArePacedPerUser) {
  TestServer server([](server::ServiceSettings& settings) { settings.limits.bulletsPerUserPerMinute = 3; });
  ApiClient client = server.client();
  ASSERT_EQ(server.signIn(client, server::Seeder::kDemoMobile).code(), 0);
  const Params bullet = {{"songId", "song03"}, {"content", "好"}, {"timepoint", "1000"}};
  // These three use up the minute. The fourth is refused with 429 as the body's code, and the HTTP
  // status is not checked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.post("bullet", bullet).code(), 0) << i;
  const Answer refused = client.post("bullet", bullet);
  EXPECT_EQ(refused.code(), 429);
  EXPECT_FALSE(refused.message().empty());
}

TEST(AbuseLimitsTest, APlayCountsOncePerDeviceAndBoundedlyPerAddress) {
  // Trace with two plays per address. device-1 counts 1, and its repeat stays at 1 because a
  // device counts once. device-2 brings the count to 2. device-3 is a new device, but the
  // address's two plays are used, so the count stays at 2.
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
    // `playCount` flushes the noted plays before reading, so each check sees the visit just made.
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
  // Reports go to song01, song02 and song03, so no attempt repeats an earlier attempt's song.
  const Action actions[] = {
      {"report",
       [](ApiClient& c, int i) { return c.post("song/song0" + std::to_string(i + 1) + "/report"); }},
      {"tune request",
       [](ApiClient& c, int i) {
         return c.post("common/include_tune", {{"tuneName", "曲" + std::to_string(i)}});
       }},
  };
  // The tune requests are expected to start from zero after the reports have used up their limit,
  // so the two limits must be counted separately.
  for (const Action& action : actions) {
    SCOPED_TRACE(action.name);
    for (int i = 0; i < 3; ++i) {
      // Every attempt sends a device key not seen before, so only the per-address limit of two can
      // refuse the third attempt (i=2).
      ApiClient fresh = server.client(std::string(action.name) + "-device-" + std::to_string(i));
      const Answer answer = action.send(fresh, i);
      EXPECT_EQ(answer.code(), i < 2 ? 0 : 429) << i;
    }
  }
}

}  // namespace
}  // namespace tunora::test
