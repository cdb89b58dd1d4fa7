#pragma once

#include <string>

namespace synthesis {

// A failure of the audio layer: the FFmpeg error code (a negative AVERROR
// value) or 0 for failures of our own, and a readable message. The engine
// and its audio layer return such plain values beside their results and
// throw nothing across their function interface; the wrapper turns them into
// the LirraError of its failure callbacks (LirraError::fromAudio).
struct AudioError {
  int code = 0;
  std::string message;
};

}  // namespace synthesis
