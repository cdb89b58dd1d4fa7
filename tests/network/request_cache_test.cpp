#include "network/QVRequestCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using nlohmann::json;

namespace {

// A result big enough that writing it takes many pages, so a reader looking
// at a file rewritten in place would catch it half written.
json bigResult(char filler) { return json{{"items", json::array({std::string(512 * 1024, filler)})}}; }

TEST(RequestCache, AReaderNeverSeesAHalfWrittenResultWhileWritesRepeat) {
  const QVRequestCache cache("cache/race", {{"page", QString("1")}});
  const json first = bigResult('a');
  const json second = bigResult('b');
  ASSERT_TRUE(cache.save(first));

  // The writer alternates the two results until the reader has looked often
  // and the writes have come round often.
  std::atomic<bool> reading = true;
  std::atomic<int> saves = 0;
  int failedSaves = 0;
  std::thread writer([&] {
    while (reading) {
      if (!cache.save(++saves % 2 == 0 ? first : second)) ++failedSaves;
    }
  });
  int reads = 0;
  int torn = 0;
  for (; reads < 60 || saves < 20; ++reads) {
    const auto loaded = cache.load();
    if (!loaded || (*loaded != first && *loaded != second)) ++torn;
  }
  reading = false;
  writer.join();

  EXPECT_EQ(torn, 0) << "of " << reads << " reads during " << saves << " saves";
  EXPECT_EQ(failedSaves, 0);
}

}  // namespace
