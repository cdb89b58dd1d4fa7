/*
 * Checks and stores files sent to the upload host in two stages. screenUpload runs on the partial
 * body and looks only for a valid token, so a bad upload is refused before its file is read.
 * acceptUpload runs on the whole body and checks the form fields, the size, the token, the key's
 * prefix for the token's bucket, the CRC-32, the content kind and a picture's pixel count. Then,
 * in one write transaction, it checks who owns the key, writes the file and records it. Both
 * stages find the token's owner the same way, by the SHA-256 of the token and an expiry later than
 * now.
 */
#include "server/Uploads.h"

#include "server/Connection.h"
#include "server/Database.h"
#include "server/FileStore.h"
#include "server/MimeTypes.h"
#include "server/MultipartForm.h"
#include "server/PictureSize.h"
#include "server/Security.h"

#include <QByteArray>

#include <zlib.h>

#include <charconv>

namespace server {
namespace {

// The fields before the file are short: a token not found within this much
// of the body is not coming first.
constexpr size_t kMaxBytesBeforeToken = 16 * 1024;

// The body is {"error": message}.
UploadAnswer refused(int status, const std::string& message) { return {status, {{"error", message}}}; }

// This is zlib's standard CRC-32 from its initial value; crc32_z takes a z_size_t length, so a
// file's whole size is passed.
uint32_t crc32Of(std::string_view data) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size()));
  return static_cast<uint32_t>(crc);
}

struct TokenOwner {
  std::string userId;
  std::string bucket;
};

// Only the token's SHA-256 hex is stored, so the lookup hashes the token it is given. An expired
// or unknown token yields nullopt.
std::optional<TokenOwner> ownerOfToken(Database& db, std::string_view token) {
  std::optional<TokenOwner> owner;
  db.read([&](Connection& connection) {
    SQLite::Statement row(connection,
                          "SELECT user_id, bucket FROM upload_tokens WHERE token_hash = ? AND expire > ?");
    row.bind(1, sha256Hex(std::string(token)));
    row.bind(2, nowSeconds());
    if (row.executeStep()) owner = TokenOwner{row.getColumn(0).getString(), row.getColumn(1).getString()};
  });
  return owner;
}

// Without a boundary in the content type there is no form. The body may be partial; the form's
// ended flag tells whether its closing boundary has arrived.
std::optional<MultipartForm> formOf(const http::Request& request, std::string_view body) {
  const auto boundary = multipartBoundary(request.header("content-type"));
  if (!boundary) return std::nullopt;
  return parseMultipart(body, *boundary);
}

}  // namespace

// Not multipart gives 400. No token after more than 16 KiB, or in a finished form, gives 400; no
// token otherwise gives nullopt, meaning wait. An unknown or expired token gives 401, and a valid
// one gives the default 200. For example, 20 KiB holding only a "key" part is refused.
std::optional<UploadAnswer> screenUpload(Database& db, const http::Request& head,
                                         std::string_view bodySoFar) {
  const auto form = formOf(head, bodySoFar);
  if (!form) return refused(400, "the body is not a multipart form");
  const FormPart* token = form->find("token");
  if (!token) {
    if (bodySoFar.size() > kMaxBytesBeforeToken || form->ended) return refused(400, "token must come first");
    return std::nullopt;
  }
  if (!ownerOfToken(db, token->content)) return refused(401, "invalid or expired upload token");
  return UploadAnswer{};
}

UploadAnswer acceptUpload(Database& db, const FileStore& files, const ServiceSettings& settings,
                          const http::Request& request) {
  // The complete body must have reached its closing boundary.
  const auto form = formOf(request, request.body);
  if (!form || !form->ended) return refused(400, "the body is not a multipart form");
  const FormPart* token = form->find("token");
  const FormPart* keyPart = form->find("key");
  const FormPart* crcPart = form->find("crc32");
  const FormPart* content = form->find("file");
  if (!token || !keyPart || !crcPart || !content)
    return refused(400, "token, key, crc32 and file are required");
  // A 0-byte file or one over maxUploadBytes is refused before the token is looked up.
  if (content->content.empty() || content->content.size() > settings.maxUploadBytes)
    return refused(413, "file is empty or too large");

  const auto owner = ownerOfToken(db, token->content);
  if (!owner) return refused(401, "invalid or expired upload token");
  const std::string key(keyPart->content);
  // The bucket comes from the token, not the form. The picture bucket requires "jpg/" and any
  // other bucket "m4a/", so "m4a/x" with a picture token is refused.
  const bool pictures = owner->bucket == settings.pictureBucket;
  if (!FileStore::isValidKey(key) || key.rfind(pictures ? "jpg/" : "m4a/", 0) != 0) {
    return refused(400, "key is not allowed in this bucket");
  }
  const std::string_view crcText = crcPart->content;
  uint32_t expected = 0;
  // The whole field must be one decimal number that fits in 32 bits: "123abc" fails the end check,
  // and a value over 4294967295 fails with an error.
  const auto [end, error] = std::from_chars(crcText.data(), crcText.data() + crcText.size(), expected);
  if (error != std::errc() || end != crcText.data() + crcText.size() ||
      expected != crc32Of(content->content)) {
    return refused(400, "crc32 does not match the file");
  }
  if (pictures ? !isPictureContent(content->content) : !isSongContent(content->content))
    return refused(415, "file is not of the bucket's kind");
  if (pictures) {
    // The uploader sees this text.
    const auto size = declaredPictureSize(content->content);
    if (!size) return refused(415, "图片无法读取，请换一张图片");
    if (size->pixels() > kMaxPicturePixels)
      return refused(413, "图片太大了，最多 4096×4096 像素，请换一张小一些的图片");
  }

  // Lambdas passed to write return nothing, so a refusal is carried out in this variable.
  std::optional<UploadAnswer> refusal;
  db.write([&](Connection& connection) {
    const auto existing = findFile(connection, key);
    // A key already recorded for the same uploader is written again; only another uploader's key
    // is refused.
    if (existing && existing->uploader != owner->userId) {
      refusal = refused(403, "key belongs to another upload");
      return;
    }
    const QByteArray bytes(content->content.data(), static_cast<qsizetype>(content->content.size()));
    // The file is written before it is recorded, so a failed write leaves no record.
    if (const StoreResult stored = files.write(key, bytes); !stored) {
      refusal = refused(507, "the file could not be stored: " + stored.failure);
      return;
    }
    recordFile(connection, key, owner->bucket, bytes, owner->userId);
  });
  if (refusal) return *refusal;
  // The success body is {"key": key}.
  return {200, {{"key", key}}};
}

}  // namespace server
