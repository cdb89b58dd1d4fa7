// Brings the creation flow's app-wide state back to a fresh start before
// each test case.

#include "AppStateReset.h"
#include "creation/QVDraftHelper.h"
#include "creation/QVSongCreateHelper.h"

namespace {

const tunora::test::AppStateReset creationReset(tunora::test::ResetLayer::Creation, [] {
  QVDraftHelper::shared().clearCurrentDraft();
  QVSongCreateHelper::shared().clear();
});

}  // namespace
