#include "platform/CredentialStore.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Each store kind must keep, replace and forget secrets the same way.
class CredentialStoreContract : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<CredentialStore> makeStore() {
    if (GetParam() == "memory") return std::make_unique<InMemoryCredentialStore>();
    return std::make_unique<KeychainCredentialStore>(service_);
  }

  // A fresh service name keeps runs apart in a shared keyring.
  const QString service_ = "tunora-test-" + QUuid::createUuid().toString(QUuid::Id128);

  void SetUp() override {
    if (GetParam() == "keychain" && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "no session bus: run through scripts/test, which starts a Secret Service";
  }
};

TEST_P(CredentialStoreContract, KeepsReplacesAndForgets) {
  auto store = makeStore();
  EXPECT_FALSE(store->read("token").has_value());

  ASSERT_TRUE(store->write("token", "first"));
  EXPECT_EQ(store->read("token"), QString("first"));
  ASSERT_TRUE(store->write("token", "second"));
  EXPECT_EQ(store->read("token"), QString("second"));
  EXPECT_FALSE(store->read("other").has_value());

  EXPECT_TRUE(store->remove("token"));
  EXPECT_FALSE(store->read("token").has_value());
}

TEST_P(CredentialStoreContract, KeychainKeepsSecretsBeyondOneStoreObject) {
  if (GetParam() != "keychain") GTEST_SKIP() << "only the keychain outlives its object";
  ASSERT_TRUE(makeStore()->write("token", "kept"));
  EXPECT_EQ(makeStore()->read("token"), QString("kept"))
      << "a new store has nothing remembered; it must ask the keychain";

  ASSERT_TRUE(makeStore()->remove("token"));
  EXPECT_FALSE(makeStore()->read("token").has_value());
}

TEST_P(CredentialStoreContract, CallsFromSeveralThreadsAtOnce) {
  auto store = makeStore();
  // Each thread writes, reads back and removes a key of its own, again and
  // again, while the others do the same.
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&store, &mismatches, thread] {
      const QString key = QStringLiteral("key-%1").arg(thread);
      for (int round = 0; round < 25; ++round) {
        const QString secret = QStringLiteral("secret-%1-%2").arg(thread).arg(round);
        if (!store->write(key, secret) || store->read(key) != secret) ++mismatches;
        if (!store->remove(key) || store->read(key).has_value()) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, CredentialStoreContract, ::testing::Values("memory", "keychain"));

TEST(CredentialStore, UnreachableKeychainHoldsNothing) {
  // Without a session bus the Secret Service cannot answer; reads must then
  // come back empty instead of failing the caller. In a process of its own:
  // one that reached the bus before keeps its connection whatever the
  // address says now.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        KeychainCredentialStore store("tunora-test-unreachable");
        const bool wrote = store.write("token", "secret");
        const bool read = store.read("token").has_value();
        std::fprintf(stderr, "wrote: %d, read: %d\n", wrote, read);
        std::_Exit(wrote || read ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "wrote: 0, read: 0");
}

TEST(CredentialStore, SharedStoreCanBeReplaced) {
  auto memory = std::make_shared<InMemoryCredentialStore>();
  CredentialStore::setShared(memory);
  CredentialStore::shared()->write("k", "v");
  EXPECT_EQ(memory->read("k"), QString("v"));
}

}  // namespace
