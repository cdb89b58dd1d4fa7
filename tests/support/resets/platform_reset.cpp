// Brings the platform layer's app-wide state back to a fresh start before
// each test case.

#include "AppStateReset.h"
#include "platform/AnalyticsClient.h"
#include "platform/CredentialStore.h"
#include "platform/Reachability.h"
#include "platform/UserDefaults.h"

namespace {

// Tests never reach the system keychain through the shared store: a case
// that checks the keychain makes its own.
const tunora::test::AppStateReset platformReset(tunora::test::ResetLayer::Platform, [] {
  platform::UserDefaults::removeAll();
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  platform::Reachability::shared().clearOverride();
  platform::AnalyticsClient::shared().removeStoredRecords();
});

}  // namespace
