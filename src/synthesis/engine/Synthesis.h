#pragma once

#include <cstdint>
#include <string_view>

#include "synthesis/engine/SongScore.h"
#include "synthesis/engine/VoiceLibrary.h"

namespace engine {

struct RenderWorkspace;

// Renders a bound score into its samples and hands them to its writeCallback in time order.
// Answers 1, or -1 when there is no score, no voice library (engineSetLyrics not called), arrays
// whose sizes disagree with the counts, or when the first or the last unit is not a rest; then only
// the end call is made (the total being the stated sampleCount).
int32_t engineSynthesize(SongScore* score);
int32_t synthesizeSong(SongScore& score);
// The same with buffers and tables kept by the caller from one synthesis to the next, so that a
// line sung again neither grows fresh memory nor computes its fades again. "voice.n" is closed when
// the synthesis ends.
int32_t synthesizeSong(SongScore& score, RenderWorkspace& workspace);

// Picks the recording of `name` closest to the target note and length. Answers the number of
// recordings with that name; when at least 1, the choice is copied into `chosen`.
int32_t selectVoiceUnit(const VoiceLibrary& library, std::string_view name, int32_t targetNote,
                        int32_t targetLength, VoiceUnit& chosen);

}  // namespace engine
