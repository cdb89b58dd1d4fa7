#pragma once

#include <string>

namespace synthesis {

// A failure of the audio layer: the FFmpeg error code (a negative AVERROR
// value) or 0 for failures of our own, and a readable message.
struct AudioError {
  int code = 0;
  std::string message;
};

}  // namespace synthesis
