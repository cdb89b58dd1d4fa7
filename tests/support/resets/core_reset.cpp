// Brings the models' and request layer's app-wide state back to a fresh
// start before each test case.

#include "AppStateReset.h"
#include "model/QVUserModel.h"
#include "network/QVAPIQueue.h"
#include "network/QVAPISettings.h"
#include "network/QVRequestCache.h"
#include "network/QVRequestGroup.h"

namespace {

const tunora::test::AppStateReset coreReset(tunora::test::ResetLayer::Core, [] {
  QVRequestGroup::userChanges().cancelAll();
  // A request of the last case still under way (its server gone, its answer
  // late) would otherwise write the cache or the user after the reset.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  QVUserModel::removeCurrentUser();
  QVRequestCache::removeAll();
  QVAPISettings::replaceCurrent(std::nullopt);
});

}  // namespace
