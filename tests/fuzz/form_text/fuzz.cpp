// Feeds arbitrary bytes to the service's query and form parser. What parses
// must be UTF-8 and must come back the same after being written again.
#include "server/FormText.h"
#include "server/Params.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto params = server::parseFormText(text);
  if (!params) return 0;
  std::string written;
  for (const auto& [name, value] : *params) {
    require(!name.empty());
    require(server::decodeUtf8(name).has_value() && server::decodeUtf8(value).has_value());
    if (!written.empty()) written += '&';
    written += escaped(name) + "=" + escaped(value);
  }
  require(server::parseFormText(written) == params);
  return 0;
}
