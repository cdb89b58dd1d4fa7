#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One field of a multipart/form-data body; `content` points into the body.
struct FormPart {
  std::string name;
  std::string fileName;
  std::string_view content;
};

// The fields of a multipart body read so far: the whole ones, in order, and
// whether the closing delimiter came.
struct MultipartForm {
  std::vector<FormPart> parts;
  bool ended = false;

  const FormPart* find(std::string_view name) const;
};

// The boundary named by a "multipart/form-data; boundary=..." content type.
std::optional<std::string> multipartBoundary(std::string_view contentType);
// Reads the whole parts of `body` (which may still be arriving); nothing
// when what is there is not a multipart form.
std::optional<MultipartForm> parseMultipart(std::string_view body, std::string_view boundary);

}  // namespace server
