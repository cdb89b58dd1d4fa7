#include "server/Uploads.h"

#include "server/Database.h"
#include "server/FileStore.h"
#include "server/Security.h"

#include <QByteArray>

#include <SQLiteCpp/SQLiteCpp.h>
#include <httplib.h>
#include <zlib.h>

#include <charconv>

namespace server {
namespace {

UploadAnswer refused(int status, const std::string& message) { return {status, {{"error", message}}}; }

std::optional<std::string> field(const httplib::Request& request, const char* name) {
  if (!request.has_file(name)) return std::nullopt;
  return request.get_file_value(name).content;
}

uint32_t crc32Of(const std::string& data) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size()));
  return static_cast<uint32_t>(crc);
}

bool isPicture(const std::string& data) {
  return (data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
          static_cast<unsigned char>(data[1]) == 0xD8) ||
         data.rfind("\x89PNG", 0) == 0;
}

bool isM4a(const std::string& data) { return data.size() > 12 && data.compare(4, 4, "ftyp") == 0; }

}  // namespace

UploadAnswer acceptUpload(Database& db, const FileStore& files, const ServiceSettings& settings,
                          const httplib::Request& request) {
  const auto token = field(request, "token");
  const auto key = field(request, "key");
  const auto crcText = field(request, "crc32");
  const auto content = field(request, "file");
  if (!token || !key || !crcText || !content) return refused(400, "token, key, crc32 and file are required");
  if (content->empty() || content->size() > settings.maxUploadBytes)
    return refused(413, "file is empty or too large");

  std::optional<std::pair<std::string, std::string>> owner;  // user id, bucket
  db.read([&](SQLite::Database& connection) {
    SQLite::Statement row(connection,
                          "SELECT user_id, bucket FROM upload_tokens WHERE token_hash = ? AND expire > ?");
    row.bind(1, sha256Hex(*token));
    row.bind(2, nowSeconds());
    if (row.executeStep()) owner.emplace(row.getColumn(0).getString(), row.getColumn(1).getString());
  });
  if (!owner) return refused(401, "invalid or expired upload token");
  const std::string userId = owner->first;
  const std::string bucket = owner->second;

  const bool pictures = bucket == settings.pictureBucket;
  if (!FileStore::isValidKey(*key) || key->rfind(pictures ? "jpg/" : "m4a/", 0) != 0) {
    return refused(400, "key is not allowed in this bucket");
  }
  uint32_t expected = 0;
  const auto [end, error] = std::from_chars(crcText->data(), crcText->data() + crcText->size(), expected);
  if (error != std::errc() || end != crcText->data() + crcText->size() || expected != crc32Of(*content)) {
    return refused(400, "crc32 does not match the file");
  }
  if (pictures ? !isPicture(*content) : !isM4a(*content))
    return refused(415, "file is not of the bucket's kind");

  std::optional<UploadAnswer> refusal;
  db.write([&](SQLite::Database& connection) {
    const auto existing = findFile(connection, *key);
    if (existing && existing->uploader != userId) {
      refusal = refused(403, "key belongs to another upload");
      return;
    }
    const QByteArray bytes = QByteArray::fromStdString(*content);
    if (!files.write(*key, bytes)) throw std::runtime_error("cannot store " + *key);
    recordFile(connection, *key, bucket, bytes, userId);
  });
  if (refusal) return *refusal;
  return {200, {{"key", *key}}};
}

}  // namespace server
