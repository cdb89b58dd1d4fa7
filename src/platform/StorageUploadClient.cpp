/*
 * Uploads bytes or a file to the storage host as a multipart form. putData and putFile wrap the
 * content, where a non-empty path means a file. start moves everything into a task on the global
 * queue. upload builds the fields, posts them through the shared HttpClient and sorts the reply
 * into an UploadResult. The completion is dispatched again onto the main thread.
 */
#include "platform/StorageUploadClient.h"

#include "platform/Dispatch.h"
#include "platform/HttpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <zlib.h>

namespace platform {
namespace {

// The host answers with the stored key and a few fields.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

UploadResult failed(const QString& key, Error error) {
  UploadResult result;
  result.key = key;
  result.error = std::move(error);
  return result;
}

Error unreadable(const QString& path) {
  return {Error::Kind::FileError, QStringLiteral("cannot read %1").arg(path)};
}

// The host's own error text, when its answer carries one.
QString answerMessage(const QJsonObject& answer, long statusCode) {
  const QString text = answer.value(QStringLiteral("error")).toString();
  return text.isEmpty() ? QStringLiteral("storage host answered %1").arg(statusCode) : text;
}

}  // namespace

StorageUploadClient::StorageUploadClient(QString uploadHost) : uploadHost_(std::move(uploadHost)) {}

quint32 StorageUploadClient::crc32(const QByteArray& data) {
  // Starts from zlib's initial value, so empty content gives a CRC of 0.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<z_size_t>(data.size()));
  return static_cast<quint32>(crc);
}

std::optional<quint32> StorageUploadClient::crc32OfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  uLong crc = ::crc32(0L, Z_NULL, 0);
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(1 << 16);
    // A read that returns nothing while the file reports an error gives no CRC rather than the CRC
    // of a shortened file.
    if (chunk.isEmpty() && file.error() != QFile::NoError) return std::nullopt;
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.constData()),
                    static_cast<z_size_t>(chunk.size()));
  }
  return static_cast<quint32>(crc);
}

void StorageUploadClient::putData(QByteArray data, QString key, QString token, UploadOptions options,
                                  Completion completion) const {
  start({std::move(data), {}}, std::move(key), std::move(token), std::move(options), std::move(completion));
}

void StorageUploadClient::putFile(QString path, QString key, QString token, UploadOptions options,
                                  Completion completion) const {
  start({{}, std::move(path)}, std::move(key), std::move(token), std::move(options), std::move(completion));
}

void StorageUploadClient::start(Content content, QString key, QString token, UploadOptions options,
                                Completion completion) const {
  // The client is copied into the task so that an upload outlives its caller.
  dispatchGlobal([client = *this, content = std::move(content), key = std::move(key),
                  token = std::move(token), options = std::move(options),
                  completion = std::move(completion)] {
    // The upload blocks this worker task. Only the result is moved on to the main thread.
    UploadResult result = client.upload(content, key, token, options);
    if (!completion) return;
    dispatchMain([completion, result = std::move(result)] { completion(result); });
  });
}

UploadResult StorageUploadClient::upload(const Content& content, const QString& key, const QString& token,
                                         const UploadOptions& options) const {
  const bool fromFile = !content.path.isEmpty();
  // An unreadable file fails with FileError before any request is made.
  if (fromFile && !QFileInfo(content.path).isReadable()) {
    return failed(key, unreadable(content.path));
  }
  std::vector<FormField> fields = {
      {QStringLiteral("token"), token.toUtf8(), {}, {}},
      {QStringLiteral("key"), key.toUtf8(), {}, {}},
  };
  if (options.checkCrc) {
    // Content held as bytes always has a CRC, so the check below can fail only for a file.
    const std::optional<quint32> crc = fromFile ? crc32OfFile(content.path) : crc32(content.data);
    if (!crc) {
      return failed(key, unreadable(content.path));
    }
    fields.push_back({QStringLiteral("crc32"), QByteArray::number(*crc), {}, {}});
  }
  // The form's file name is the key's last segment: "covers/song/a.jpg" sends "a.jpg". A key that
  // is empty or ends in "/" sends "file".
  const QString fileName = key.section(QLatin1Char('/'), -1);
  fields.push_back({QStringLiteral("file"), content.data,
                    fileName.isEmpty() ? QStringLiteral("file") : fileName, content.path});

  HttpOptions http;
  http.maxBodyBytes = kMaxAnswerBytes;
  if (options.progress) {
    // Captures options and key by reference; both live until upload returns. For example, 512 of
    // 2048 bytes sent reports 0.25.
    http.uploadProgress = [&options, &key](qint64 sent, qint64 total) {
      options.progress(key, static_cast<double>(sent) / static_cast<double>(total));
    };
  }
  const HttpResponse response = HttpClient::shared().postForm(uploadHost_, std::move(fields), http);
  // No answer at all, such as a transfer failure, passes on the transfer's own error.
  if (!response.answered()) return failed(key, *response.error);
  const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
  const int status = static_cast<int>(response.statusCode);
  if (!response.succeeded()) {
    // An error status becomes Refused, with the status as its code. A 401 whose answer has no
    // "error" text reads "storage host answered 401". The answer is still kept for the caller.
    UploadResult result = failed(key, {Error::Kind::Refused, answerMessage(answer, status), status});
    result.answer = answer;
    return result;
  }
  // A body that is not a JSON object parses to an empty object, so "{}" is also treated as no
  // answer.
  if (answer.isEmpty()) {
    return failed(key, {Error::Kind::BadAnswer, QStringLiteral("storage host sent no JSON answer"), status});
  }
  UploadResult result;
  result.key = key;
  result.answer = answer;
  return result;
}

}  // namespace platform
