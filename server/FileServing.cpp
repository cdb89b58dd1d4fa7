/*
 * Answers HTTP requests for stored files, with validators and single byte ranges. answer() opens
 * and stats the file, then takes its content type, ETag and Last-Modified from kept_, a
 * mutex-guarded map by key. An entry holds only while the device, inode, size and both timestamps
 * match. On a miss, serve() asks the database whether the key is recorded, while serveKnown()
 * gives up with nullopt.
 */
#include "server/FileServing.h"

#include "server/Database.h"
#include "server/FileStore.h"
#include "server/MimeTypes.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>

namespace server {
namespace {

int64_t nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

std::string httpDate(const QDateTime& time) {
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

std::optional<uint64_t> decimal(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, any sign, trailing characters or overflow give nullopt, so only plain digits
  // count.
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
  // The header must start with bytes=. Any comma means several ranges, which are answered with the
  // whole file.
  if (header.rfind(kUnit, 0) != 0 || header.find(',') != std::string::npos) return std::nullopt;
  const std::string_view spec = std::string_view(header).substr(kUnit.size());
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = decimal(spec.substr(0, dash));
  const auto last = decimal(spec.substr(dash + 1));
  if (!first) {
    // For a suffix range on 1000 bytes, bytes=-500 gives first 500, length 500, and bytes=-2000
    // gives all 1000 from 0. bytes=-0 gives length 0, and bytes=- gives the whole file.
    if (!last || *last == 0) return dash == 0 && last ? std::optional(ByteRange{}) : std::nullopt;
    const uint64_t length = std::min(*last, size);
    return ByteRange{size - length, length};
  }
  if (last && *last < *first) return std::nullopt;
  // A start at or past the end, as bytes=1000- on 1000 bytes or any range on an empty file, gives
  // length 0. This also keeps size - 1 below from wrapping.
  if (*first >= size) return ByteRange{};
  const uint64_t end = last ? std::min(*last, size - 1) : size - 1;
  // bytes=900-2000 on 1000 bytes clamps the end to 999 and gives first 900, length 100.
  return ByteRange{*first, end - *first + 1};
}

}  // namespace

FileServer::Kept FileServer::Kept::of(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), {}};
}

bool FileServer::Kept::isSameFileAs(const Kept& other) const {
  // The kept headers are left out, so any change to the file's identity, size or times makes the
  // entry stale.
  return device == other.device && inode == other.inode && size == other.size &&
         modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileServer::Headers> FileServer::keptHeaders(const std::string& key, const struct stat& info) {
  std::lock_guard lock(mutex_);
  const auto found = kept_.find(key);
  if (found == kept_.end() || !found->second.isSameFileAs(Kept::of(info))) return std::nullopt;
  return found->second.headers;
}

FileServer::Headers FileServer::keep(const std::string& key, int fd, const struct stat& info) {
  Kept now = Kept::of(info);
  // The ETag is the size and the modification time in milliseconds, so a 2048-byte file modified
  // at 5000 ms gets "2048-5000" in quotes.
  const int64_t modifiedMs = now.modifiedNs / 1'000'000;
  now.headers = {contentTypeOf(key, fd),
                 "\"" + std::to_string(info.st_size) + "-" + std::to_string(modifiedMs) + "\"",
                 httpDate(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC))};
  std::lock_guard lock(mutex_);
  // At kMaxKept entries the whole map is emptied rather than one entry evicted.
  if (kept_.size() >= kMaxKept) kept_.clear();
  kept_[key] = now;
  return now.headers;
}

bool FileServer::isRecorded(const std::string& key) {
  bool recorded = false;
  db_.read([&](Connection& db) { recorded = findFile(db, key).has_value(); });
  return recorded;
}

http::Response FileServer::serve(const std::string& key, const http::Request& request) {
  // With the database allowed, answer() never returns nullopt, so this dereference always has a
  // value.
  return *answer(key, request, true);
}

std::optional<http::Response> FileServer::serveKnown(const std::string& key, const http::Request& request) {
  // nullopt means the file opened and was stat'ed but its headers are not kept yet, so the caller
  // can fall back to serve().
  return answer(key, request, false);
}

std::optional<http::Response> FileServer::answer(const std::string& key, const http::Request& request,
                                                 bool mayAskDatabase) {
  http::Response response;
  auto file = files_.open(key);
  struct stat info {};
  std::optional<Headers> known;
  if (file && ::fstat(file->fd(), &info) == 0) {
    known = keptHeaders(key, info);
    if (!known && !mayAskDatabase) return std::nullopt;
    // A file that is on disk but not recorded in the database stays unknown and gets 404, as does
    // one that fails to open or stat.
    if (!known && isRecorded(key)) known = keep(key, file->fd(), info);
  }
  if (!known) {
    response.status = 404;
    response.contentType = "text/plain";
    response.body = "not found";
    return response;
  }
  const Headers& headers = *known;
  const auto size = static_cast<uint64_t>(info.st_size);
  const std::string& etag = headers.etag;
  const std::string& lastModified = headers.lastModified;
  response.headers = {{"ETag", etag},
                      {"Last-Modified", lastModified},
                      {"Accept-Ranges", "bytes"},
                      {"Cache-Control", "public, max-age=3600"}};

  const std::string ifNoneMatch = request.header("if-none-match");
  const std::string ifModifiedSince = request.header("if-modified-since");
  // If-None-Match must equal the ETag exactly. If-Modified-Since counts only when If-None-Match is
  // absent, and it must equal the Last-Modified text exactly.
  if ((!ifNoneMatch.empty() && ifNoneMatch == etag) ||
      (ifNoneMatch.empty() && ifModifiedSince == lastModified)) {
    response.status = 304;
    return response;
  }
  response.contentType = headers.contentType;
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
  // The open file moves into the slice, and a 200 sends it from 0 for its whole stat size.
  response.file = http::FileSlice{std::move(file), range ? range->first : 0, range ? range->length : size};
  return response;
}

}  // namespace server
