#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tunora::test {

// A stand-in object-storage upload host. It takes a multipart form with
// "token", "key", "crc32" and "file", refuses a wrong token (401) and a CRC-32
// that does not match the file (406), keeps what it accepted and answers
// {"key": ..., "hash": ...} like the real host.
class LoopbackStorageServer {
 public:
  struct Upload {
    QString token;
    QString key;
    std::optional<quint32> crc32;
    QByteArray content;
  };

  explicit LoopbackStorageServer(QString acceptedToken);
  // Answers what is still held, so that the server can stop.
  ~LoopbackStorageServer();

  QString url() const { return server_.baseUrl(); }
  // Every request from now on gets this answer instead.
  void answerWith(int status, std::string body);
  // Every request from now on gets the host's own answer again (held ones too).
  void answerNormally();
  // Whether a form without "crc32" is refused.
  void requireCrc(bool required);
  // Uploads whose key starts with `prefix` are taken in but not answered
  // until releaseHeld().
  void holdKeysStartingWith(QString prefix);
  void releaseHeld();

  std::vector<Upload> uploads() const;
  std::optional<QByteArray> stored(const QString& key) const;

  // CRC-32 (IEEE) written out bit by bit, independent of the client's.
  static quint32 crc32(const QByteArray& data);

 private:
  void handle(const httplib::Request& request, httplib::Response& response);

  const QString acceptedToken_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::optional<QString> heldPrefix_;
  std::optional<std::pair<int, std::string>> forcedAnswer_;
  bool crcRequired_ = true;
  std::vector<Upload> uploads_;
  std::map<QString, QByteArray> stored_;
  LoopbackHttpServer server_;
};

}  // namespace tunora::test
