#include "server/FileServing.h"

#include "server/FileStore.h"
#include "server/MimeTypes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <charconv>

namespace server {
namespace {

std::string httpDate(const QDateTime& time) {
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

std::optional<uint64_t> decimal(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct ByteRange {
  uint64_t first = 0;
  uint64_t length = 0;
};

// What a "bytes=first-last", "bytes=first-" or "bytes=-suffix" header asks of
// a file of `size` bytes: nothing to send the whole file (no header, several
// ranges, or one that cannot be read), a range, or a range of length 0 when
// it lies wholly beyond the end.
std::optional<ByteRange> requestedRange(const std::string& header, uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.rfind(kUnit, 0) != 0 || header.find(',') != std::string::npos) return std::nullopt;
  const std::string_view spec = std::string_view(header).substr(kUnit.size());
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = decimal(spec.substr(0, dash));
  const auto last = decimal(spec.substr(dash + 1));
  if (!first) {
    if (!last || *last == 0) return dash == 0 && last ? std::optional(ByteRange{}) : std::nullopt;
    const uint64_t length = std::min(*last, size);
    return ByteRange{size - length, length};
  }
  if (last && *last < *first) return std::nullopt;
  if (*first >= size) return ByteRange{};
  const uint64_t end = last ? std::min(*last, size - 1) : size - 1;
  return ByteRange{*first, end - *first + 1};
}

}  // namespace

http::Response serveFile(const FileStore& files, const std::string& key, const http::Request& request) {
  http::Response response;
  if (!files.exists(key)) {
    response.status = 404;
    response.contentType = "text/plain";
    response.body = "not found";
    return response;
  }
  const std::string path = files.pathOf(key);
  const QFileInfo info(QString::fromStdString(path));
  const auto size = static_cast<uint64_t>(info.size());
  const QDateTime modified = info.lastModified();
  const std::string etag =
      "\"" + std::to_string(size) + "-" + std::to_string(modified.toMSecsSinceEpoch()) + "\"";
  const std::string lastModified = httpDate(modified);
  response.headers = {{"ETag", etag},
                      {"Last-Modified", lastModified},
                      {"Accept-Ranges", "bytes"},
                      {"Cache-Control", "public, max-age=3600"}};

  const std::string ifNoneMatch = request.header("if-none-match");
  const std::string ifModifiedSince = request.header("if-modified-since");
  if ((!ifNoneMatch.empty() && ifNoneMatch == etag) ||
      (ifNoneMatch.empty() && ifModifiedSince == lastModified)) {
    response.status = 304;
    return response;
  }
  response.contentType = contentTypeOf(key, path);
  const auto range = requestedRange(request.header("range"), size);
  if (range && range->length == 0) {
    response.status = 416;
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    response.contentType = "text/plain";
    response.body = "range not satisfiable";
    return response;
  }
  if (range) {
    response.status = 206;
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                       std::to_string(range->first + range->length - 1) +
                                                       "/" + std::to_string(size));
  }
  response.file = http::FileSlice{path, range ? range->first : 0, range ? range->length : size};
  return response;
}

}  // namespace server
