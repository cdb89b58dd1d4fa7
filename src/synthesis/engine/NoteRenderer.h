#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "synthesis/engine/Psola.h"
#include "synthesis/engine/VoiceLibrary.h"

namespace engine {

// One syllable to render: the chosen recording mapped onto a span of the output.
struct NoteRenderRequest {
  const VoiceLibrary& library;
  const VoiceUnit& unit;
  int32_t consonantLength = 0;             // samples of consonant in front of the beat
  int32_t spanLength = 0;                  // samples the syllable covers, tail included
  std::span<const float> pitchContour;     // Hz per frame from the beat on
  std::span<const float> dynamicsContour;  // loudness per frame from the beat on
  int32_t tailLength = 0;                  // last samples faded out under the next unit
  int32_t fadeInLength = 0;                // first samples faded in over the previous syllable's tail
  const VoiceUnit* transition = nullptr;   // recording joined to the end, when one was found
};

// What rendering needs from one note to the next: "voice.n" kept open, the buffers (grown to the
// longest note, never given back during a synthesis) and the window and fade tables.
struct RenderWorkspace {
  UnitSampleReader reader;
  PsolaWorkspace psola;
  std::vector<float> unitSamples;
  std::vector<float> transitionWave;
  std::vector<float> spanSamples;
  std::vector<float> sourceF0;
  std::vector<float> targetF0;
  std::vector<float> targetDynamics;
};

// Renders the syllable into `destination` (the output from the span's first sample on): the span
// body replaces what is there, the fade-in and the tail are added to it. Samples beyond
// `destination` are dropped; values beyond 16 bits saturate. Answers 1, or -1 (and writes nothing)
// when the recording cannot be read.
int32_t renderNote(const NoteRenderRequest& request, std::span<int16_t> destination);
int32_t renderNote(const NoteRenderRequest& request, std::span<int16_t> destination,
                   RenderWorkspace& workspace);

}  // namespace engine
