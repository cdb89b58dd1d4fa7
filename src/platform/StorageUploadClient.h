#pragma once

#include "platform/BuildSettings.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

struct UploadResult {
  QString key;         // the key that was asked for
  QJsonObject answer;  // the storage host's JSON answer, when it sent one
  // Why nothing was stored: a file that cannot be read (FileError), the
  // transfer's failure, an error status (Refused, with the host's text when
  // it sent one) or a success without a JSON object (BadAnswer).
  std::optional<Error> error;

  bool ok() const { return !error.has_value(); }
};

struct UploadOptions {
  // Sends the CRC-32 of the content so that the host refuses a damaged copy.
  bool checkCrc = false;
  // Share of the upload done so far (0 to 1), on the transfer's thread.
  std::function<void(const QString& key, double fraction)> progress;
};

// Uploads content to the object-storage host as a multipart form with the
// fields "token", "key", optionally "crc32" and "file". Transfers run on a
// worker thread; completions arrive on the main thread.
class StorageUploadClient {
 public:
  using Completion = std::function<void(const UploadResult& result)>;

  explicit StorageUploadClient(QString uploadHost = BuildSettings::current().uploadHost);
  virtual ~StorageUploadClient() = default;

  void putData(QByteArray data, QString key, QString token, UploadOptions options,
               Completion completion) const;
  void putFile(QString path, QString key, QString token, UploadOptions options, Completion completion) const;

  const QString& uploadHost() const { return uploadHost_; }

  static quint32 crc32(const QByteArray& data);
  // Nothing when the file cannot be read.
  static std::optional<quint32> crc32OfFile(const QString& path);

 private:
  struct Content {
    QByteArray data;
    QString path;
  };
  UploadResult upload(const Content& content, const QString& key, const QString& token,
                      const UploadOptions& options) const;
  void start(Content content, QString key, QString token, UploadOptions options, Completion completion) const;

  QString uploadHost_;
};

}  // namespace platform
