#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace server {

// The most pixels a stored picture may have. Covers and portraits are shown
// at most a screen wide; 4096 x 4096 leaves room for any camera's crop
// while a decoded copy stays at 64 MB, so one upload cannot make every
// viewer's program decode hundreds of megabytes.
inline constexpr int64_t kMaxPicturePixels = 4096LL * 4096;

struct PictureSize {
  int64_t width = 0;
  int64_t height = 0;
  int64_t pixels() const { return width * height; }
};

// The size a JPEG or PNG declares in its header, read without decoding the
// picture; nothing when the header cannot be read.
std::optional<PictureSize> declaredPictureSize(std::string_view data);

}  // namespace server
