// Brings the state of the song being made and its drafts back to a fresh start before
// each test case.

#include "AppStateReset.h"
#include "making/QVDraftHelper.h"
#include "making/QVSongCreateHelper.h"

namespace {

const tunora::test::AppStateReset makingReset(tunora::test::ResetLayer::Making, [] {
  QVDraftHelper::shared().clearCurrentDraft();
  QVSongCreateHelper::shared().clear();
});

}  // namespace
