/*
 * Runs a loopback upload host with one POST route on "/". The route records every multipart form,
 * may block it until released, and then answers with a forced reply or checks token, key, file and
 * CRC-32 before storing the content under its key. Settings, uploads and stored content share one
 * mutex. The condition variable lets held handlers wait on that mutex while the test thread
 * changes settings.
 */
#include "LoopbackStorageServer.h"

#include <QCryptographicHash>

namespace tunora::test {
namespace {

// get_file_value yields empty content for a missing part, so a missing field reads as an empty
// string.
QString field(const httplib::Request& request, const char* name) {
  return QString::fromStdString(request.get_file_value(name).content);
}

}  // namespace

LoopbackStorageServer::LoopbackStorageServer(QString acceptedToken)
    : acceptedToken_(std::move(acceptedToken)) {
  server_.routes().Post("/", [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response);
  });
  server_.start();
}

LoopbackStorageServer::~LoopbackStorageServer() { releaseHeld(); }

void LoopbackStorageServer::answerWith(int status, std::string body) {
  std::lock_guard lock(mutex_);
  forcedAnswer_ = std::make_pair(status, std::move(body));
}

void LoopbackStorageServer::answerNormally() {
  std::lock_guard lock(mutex_);
  forcedAnswer_.reset();
}

void LoopbackStorageServer::requireCrc(bool required) {
  std::lock_guard lock(mutex_);
  crcRequired_ = required;
}

void LoopbackStorageServer::holdKeysStartingWith(QString prefix) {
  std::lock_guard lock(mutex_);
  heldPrefix_ = std::move(prefix);
}

void LoopbackStorageServer::releaseHeld() {
  {
    std::lock_guard lock(mutex_);
    heldPrefix_.reset();
  }
  // Notified after unlocking. Woken handlers re-check the prefix, which is now gone, and go on.
  released_.notify_all();
}

std::vector<LoopbackStorageServer::Upload> LoopbackStorageServer::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

std::optional<QByteArray> LoopbackStorageServer::stored(const QString& key) const {
  std::lock_guard lock(mutex_);
  const auto found = stored_.find(key);
  if (found == stored_.end()) return std::nullopt;
  return found->second;
}

quint32 LoopbackStorageServer::crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  // A reflected CRC with polynomial 0xEDB88320. The mask 0u - (crc & 1u) is all ones only when the
  // low bit is set, so the polynomial is XORed in only then. E.g. "123456789" gives 0xCBF43926.
  for (const char byte : data) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void LoopbackStorageServer::handle(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  Upload upload{field(request, "token"), field(request, "key"), std::nullopt,
                QByteArray::fromStdString(request.get_file_value("file").content)};
  // toUInt gives 0 for a non-numeric value, which then fails the check unless the file's CRC is 0.
  if (request.has_file("crc32")) upload.crc32 = field(request, "crc32").toUInt();
  // Recorded before holding and before any check, so refused and held uploads still show in
  // uploads().
  uploads_.push_back(upload);
  // wait() releases mutex_ while blocked, so settings can change meanwhile. The forced answer is
  // read after waking, so one set while held applies too.
  released_.wait(lock, [&] { return !heldPrefix_ || !upload.key.startsWith(*heldPrefix_); });

  if (forcedAnswer_) {
    response.status = forcedAnswer_->first;
    response.set_content(forcedAnswer_->second, "application/json");
    return;
  }
  auto refuse = [&response](int status, const char* error) {
    response.status = status;
    response.set_content(std::string("{\"error\":\"") + error + "\"}", "application/json");
  };
  // The checks run in this order, so a bad token gives 401 even for an incomplete form. A form
  // lacking crc32 with requireCrc(false) goes on to storing.
  if (upload.token != acceptedToken_) return refuse(401, "bad token");
  if (upload.key.isEmpty() || !request.has_file("file")) return refuse(400, "incomplete form");
  if (!upload.crc32 && crcRequired_) return refuse(400, "crc32 missing");
  if (upload.crc32 && *upload.crc32 != crc32(upload.content)) return refuse(406, "crc32 mismatch");

  // A later upload with the same key overwrites the earlier content. The hash is the SHA-1 of the
  // content in lower-case hex.
  stored_[upload.key] = upload.content;
  const QByteArray hash = QCryptographicHash::hash(upload.content, QCryptographicHash::Sha1).toHex();
  response.set_content(
      "{\"key\":\"" + upload.key.toStdString() + "\",\"hash\":\"" + hash.toStdString() + "\"}",
      "application/json");
}

}  // namespace tunora::test
