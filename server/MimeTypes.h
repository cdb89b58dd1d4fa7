#pragma once

#include <string>
#include <string_view>

// The kinds of the files the service keeps, as the shared MIME database
// (QMimeDatabase) knows them, instead of sniffing by hand.
namespace server {

// The Content-Type of the stored file open as `fd` whose storage key is
// `key`: by the key's extension, else by the content (uploaded pictures have
// keys without one). An "x-" name gives way to its plain alias (audio/wav,
// not audio/x-wav), and text is UTF-8.
std::string contentTypeOf(const std::string& key, int fd);

// Whether uploaded bytes are a JPEG or PNG picture.
bool isPictureContent(std::string_view data);
// Whether uploaded bytes are an MPEG-4 audio (M4A) or other MP4 container.
bool isSongContent(std::string_view data);

}  // namespace server
