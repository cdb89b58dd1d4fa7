// Brings the drafts back to a fresh start before each test case.

#include "AppStateReset.h"
#include "making/QVDraftHelper.h"

namespace {

const tunora::test::AppStateReset makingReset(tunora::test::ResetLayer::Making,
                                              [] { QVDraftHelper::shared().clearCurrentDraft(); });

}  // namespace
