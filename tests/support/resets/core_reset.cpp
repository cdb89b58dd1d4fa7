// Brings the models' and request layer's app-wide state back to a fresh
// start before each test case.

#include "AppStateReset.h"
#include "model/QVUserModel.h"
#include "network/QVAPISettings.h"
#include "network/QVRequestCache.h"
#include "network/QVRequestGroup.h"

namespace {

const tunora::test::AppStateReset coreReset(tunora::test::ResetLayer::Core, [] {
  QVRequestGroup::userChanges().cancelAll();
  QVUserModel::removeCurrentUser();
  QVRequestCache::removeAll();
  QVAPISettings::replaceCurrent(std::nullopt);
});

}  // namespace
