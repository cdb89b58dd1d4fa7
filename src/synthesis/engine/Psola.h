#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "synthesis/engine/WindowTables.h"

namespace engine {

// Maps source samples [sourceStart, sourceStart + sourceLength) linearly onto destination samples
// [destinationStart, destinationStart + destinationLength).
struct Segment {
  int32_t sourceStart = 0;
  int32_t sourceLength = 0;
  int32_t destinationStart = 0;
  int32_t destinationLength = 0;
};

// Buffers and tables of the overlap-add, kept from one call to the next so that a synthesis
// allocates and computes them once rather than for every note.
struct PsolaWorkspace {
  WindowTables tables;
  std::vector<int64_t> marks;
  std::vector<float> shiftFrom;  // constant pitch arrays and result of psolaShiftPitch
  std::vector<float> shiftTo;
  std::vector<float> shifted;
};

// Pitch-synchronous overlap-add: Hamming-windowed frames of two source periods, taken around the
// analysis mark nearest each synthesis mark, are added to `destination` one destination period
// apart. Pitch arrays hold one entry per `step` samples; up to 50 Hz (and 0, unvoiced) counts as a
// period of 100 samples. A source no longer than its first period has no mark and adds nothing.
void psolaOverlapAdd(std::span<const float> source, std::span<const float> sourcePitch,
                     std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                     std::span<const Segment> segments, float sampleRate);
void psolaOverlapAdd(std::span<const float> source, std::span<const float> sourcePitch,
                     std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                     std::span<const Segment> segments, float sampleRate, PsolaWorkspace& workspace);

// Replaces `buffer` by itself moved from one constant pitch to another, same length.
void psolaShiftPitch(std::span<float> buffer, int32_t step, float sourcePitch, float sampleRate,
                     float targetPitch);
void psolaShiftPitch(std::span<float> buffer, int32_t step, float sourcePitch, float sampleRate,
                     float targetPitch, PsolaWorkspace& workspace);

// Fits the source into the destination without segments; a longer destination is not filled by
// stretching: the source keeps its length and lands at the destination's end.
void psolaStretch(std::span<const float> source, std::span<const float> sourcePitch,
                  std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                  float sampleRate);
void psolaStretch(std::span<const float> source, std::span<const float> sourcePitch,
                  std::span<float> destination, std::span<const float> destinationPitch, int32_t step,
                  float sampleRate, PsolaWorkspace& workspace);

// Raised-cosine fade-out over the last `fadeOutLength` samples, then fade-in over the first
// `fadeInLength`, in place.
void applyFades(std::span<float> buffer, int32_t fadeInLength, int32_t fadeOutLength);
void applyFades(std::span<float> buffer, int32_t fadeInLength, int32_t fadeOutLength, WindowTables& tables);

}  // namespace engine
