/*
 * Reads multipart/form-data bodies, including ones still arriving: multipartBoundary takes the
 * boundary from the Content-Type, parseMultipart walks the delimiters keeping only parts whose
 * closing separator has arrived, and find looks a field up by name. Parts hold views into the
 * body, so the body must outlive the form.
 */
#include "server/MultipartForm.h"

#include "server/FormText.h"

namespace server {
namespace {

// Caps a part's header block whose blank line has not arrived yet, so such a body is refused
// rather than waited on.
constexpr size_t kMaxPartHeaderBytes = 4096;

// The value of `attribute` ("name", "filename") in a Content-Disposition.
std::optional<std::string> dispositionValue(std::string_view headers, std::string_view attribute) {
  // Names are matched on a lower-cased copy while the value is cut from `headers` at the found
  // positions, so a file name keeps its case.
  const std::string lower = lowerCase(std::string(headers));
  const size_t line = lower.find("content-disposition:");
  if (line == std::string::npos) return std::nullopt;
  const size_t lineEnd = lower.find("\r\n", line);
  // The leading "; " keeps "name" from matching inside "filename".
  const std::string pattern = "; " + std::string(attribute) + "=\"";
  const size_t start = lower.find(pattern, line);
  // The attribute must sit on the Content-Disposition line itself.
  if (start == std::string::npos || start > lineEnd) return std::nullopt;
  const size_t valueStart = start + pattern.size();
  const size_t valueEnd = headers.find('"', valueStart);
  if (valueEnd == std::string_view::npos || valueEnd > lineEnd) return std::nullopt;
  return std::string(headers.substr(valueStart, valueEnd - valueStart));
}

}  // namespace

const FormPart* MultipartForm::find(std::string_view name) const {
  for (const FormPart& part : parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

std::optional<std::string> multipartBoundary(std::string_view contentType) {
  const std::string lower = lowerCase(std::string(contentType));
  // rfind at position 0 is a prefix test.
  if (lower.rfind("multipart/form-data", 0) != 0) return std::nullopt;
  const size_t start = lower.find("boundary=");
  if (start == std::string::npos) return std::nullopt;
  // 9 is the length of "boundary="; the value is cut from the original to keep its case, e.g.
  // boundary="abc"; x=1 gives "abc" then abc.
  std::string boundary(contentType.substr(start + 9));
  boundary = boundary.substr(0, boundary.find(';'));
  if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  // The multipart rules allow boundaries of 1 to 70 characters.
  if (boundary.empty() || boundary.size() > 70) return std::nullopt;
  return boundary;
}

std::optional<MultipartForm> parseMultipart(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  const std::string separator = "\r\n" + delimiter;
  MultipartForm form;
  // A body shorter than the delimiter is an empty form while it is still a prefix of it, e.g.
  // "--x" for boundary "xy"; anything else is not a form.
  if (body.size() < delimiter.size()) {
    return delimiter.compare(0, body.size(), body) == 0 ? std::optional(form) : std::nullopt;
  }
  if (body.compare(0, delimiter.size(), delimiter) != 0) return std::nullopt;
  size_t position = delimiter.size();
  while (true) {
    // After a delimiter: "--" ends the form, "\r\n" starts a part.
    if (body.size() < position + 2) return form;
    if (body.compare(position, 2, "--") == 0) {
      form.ended = true;
      return form;
    }
    if (body.compare(position, 2, "\r\n") != 0) return std::nullopt;
    const size_t headersStart = position + 2;
    const size_t headersEnd = body.find("\r\n\r\n", headersStart);
    if (headersEnd == std::string_view::npos) {
      if (body.size() - headersStart > kMaxPartHeaderBytes) return std::nullopt;
      return form;
    }
    const std::string_view headers = body.substr(headersStart, headersEnd - headersStart);
    const auto name = dispositionValue(headers, "name");
    // A part with no name is refused.
    if (!name) return std::nullopt;
    const size_t contentStart = headersEnd + 4;
    const size_t contentEnd = body.find(separator, contentStart);
    // A part whose separator has not come is left out until it has.
    if (contentEnd == std::string_view::npos) return form;
    form.parts.push_back({*name, dispositionValue(headers, "filename").value_or(""),
                          body.substr(contentStart, contentEnd - contentStart)});
    // Lands just after the next delimiter, where the "--" or CRLF test repeats.
    position = contentEnd + separator.size();
  }
}

}  // namespace server
