#pragma once

#include <memory>

class QVBaseVC;
class QVCreationFlow;
class QVTuneModel;

// A pick in the tune picker or the tune search, in this order: push the
// next step (the lyric editor when a singer is already chosen, else the
// singer picker) on `flow`, set the song's cancel closure (back to the
// picker, forgetting the tune; nothing once the picker is gone), then hand
// the tune over. A null tune picks nothing.
void pickTune(QVBaseVC& picker, const std::shared_ptr<QVCreationFlow>& flow,
              const std::shared_ptr<QVTuneModel>& tune);
