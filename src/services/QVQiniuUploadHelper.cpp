/*
 * Uploads to the storage host in two steps. requestToken asks the API for a bucket token; then, on
 * a background queue, the picture is encoded as JPEG or the audio file is read and put under a
 * time-based key. finish turns the host's answer into the stored key for completion, or into an
 * error for failure. Token failures keep their API error while storage failures take the "storage"
 * domain, and that domain is what shownFailure uses to choose the text shown.
 */
#include "services/QVQiniuUploadHelper.h"

#include "network/QVRequestGroup.h"

#include "model/DecimalText.h"
#include "network/QVAPIHelper.h"
#include "network/QVCommonUploadTokenAPI.h"
#include "platform/Dispatch.h"

#include <QBuffer>

#include <chrono>

namespace {

// Keeps the fraction of the second, which shortestDecimalText then writes out in full in the key.
double secondsSince1970() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Encodes the picture as JPEG into memory through a QBuffer over the returned array.
QByteArray jpeg(const QImage& image, int quality) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  return data;
}

QVAPIError storageFailure(qint64 code, const QString& description) {
  return QVAPIError::make(QVQiniuUploadHelper::kStorageErrorDomain, code, description);
}

// Codes of the storage client's own failures; an answer's failure keeps its
// HTTP status.
constexpr qint64 kNetworkErrorCode = -1;
constexpr qint64 kFileErrorCode = -3;
constexpr qint64 kAnswerWithoutKeyCode = -5;

}  // namespace

// The host's answers keep its HTTP status; a transfer that got none counts
// as a network failure.
QVAPIError QVQiniuUploadHelper::storageError(const platform::Error& error) {
  // Refusals and bad answers carry the host's HTTP status as the code; every kind not named here
  // becomes -1.
  switch (error.kind) {
    case platform::Error::Kind::Refused:
    case platform::Error::Kind::BadAnswer:
      return storageFailure(error.code, error.message);
    case platform::Error::Kind::FileError:
      return storageFailure(kFileErrorCode, error.message);
    default:
      return storageFailure(kNetworkErrorCode, error.message);
  }
}

QVQiniuUploadHelper& QVQiniuUploadHelper::shared() {
  static QVQiniuUploadHelper helper;
  return helper;
}

QVQiniuUploadHelper::QVQiniuUploadHelper(QString uploadHost) : StorageUploadClient(std::move(uploadHost)) {}

// Example: 1702540800.25 gives "jpg/1702540800.25/" followed by the MD5 of that same text, so the
// key depends only on the time.
QString QVQiniuUploadHelper::imageKey(double secondsSince1970) {
  const QString time = shortestDecimalText(secondsSince1970);
  return QStringLiteral("jpg/%1/%2").arg(time, QVAPIHelper::md5(time));
}

// Unlike the image key, the hash here is of the file's path, so the same file uploaded at
// different times differs only in the time part.
QString QVQiniuUploadHelper::audioKey(double secondsSince1970, const QString& path) {
  return QStringLiteral("m4a/%1/%2.m4a").arg(shortestDecimalText(secondsSince1970), QVAPIHelper::md5(path));
}

void QVQiniuUploadHelper::uploadImage(QVRequestGroup& requests, const QImage& image, const QString& bucket,
                                      CompletionBlock completion, FailureBlock failure) const {
  // The helper is copied into the callback, and completion and failure are wrapped by the group so
  // they report where it delivers. failure is also handed on unwrapped, for a failed token
  // request.
  requestToken(
      requests, bucket,
      [helper = *this, image, completion = requests.delivering(std::move(completion)),
       failure = requests.delivering(failure)](const QString& token) {
        helper.uploadImageWithToken(image, token, completion, failure);
      },
      failure);
}

void QVQiniuUploadHelper::uploadAudioWithPath(QVRequestGroup& requests, const QString& path,
                                              const QString& bucket, CompletionBlock completion,
                                              FailureBlock failure, ProgressBlock progress) const {
  requestToken(
      requests, bucket,
      [helper = *this, path, completion = requests.delivering(std::move(completion)),
       failure = requests.delivering(failure), progress = requests.delivering(std::move(progress))](
          const QString& token) { helper.uploadAudioWithToken(path, token, completion, failure, progress); },
      failure);
}

void QVQiniuUploadHelper::requestToken(QVRequestGroup& requests, const QString& bucket,
                                       std::function<void(const QString& token)> upload,
                                       FailureBlock failure) const {
  auto api = std::make_shared<QVCommonUploadTokenAPI>();
  api->bucket = bucket;
  api->setCompletionHandler([upload = std::move(upload), failure](const QVMappedResponse& result) {
    const std::optional<QString> token = result.text();
    // A missing or empty token ends here with code -1, made without the storage domain, so
    // shownFailure shows kUploadFailedStatus.
    if (!token || token->isEmpty()) {
      if (failure) failure(QVAPIError::make(-1, QStringLiteral("token 获取失败")));
      return;
    }
    // Encoding the picture and reading the file take their time: not on the
    // request's thread.
    platform::dispatchGlobal([upload, token = *token] { upload(token); });
  });
  api->setErrorHandler([failure](const QVAPIError& error) {
    if (failure) failure(error);
  });
  requests.send(api);
}

void QVQiniuUploadHelper::uploadImageWithToken(const QImage& image, const QString& token,
                                               CompletionBlock completion, FailureBlock failure) const {
  platform::UploadOptions options;
  options.checkCrc = true;
  // JPEG at quality 90 with a CRC check. The key is taken at the moment of upload, not when the
  // token was asked for.
  putData(jpeg(image, 90), imageKey(secondsSince1970()), token, options,
          [completion = std::move(completion), failure = std::move(failure)](
              const platform::UploadResult& result) { finish(result, completion, failure); });
}

void QVQiniuUploadHelper::uploadAudioWithToken(const QString& path, const QString& token,
                                               CompletionBlock completion, FailureBlock failure,
                                               ProgressBlock progress) const {
  platform::UploadOptions options;
  options.checkCrc = true;
  if (progress) {
    // The storage client's progress also names the key; the caller gets only the fraction.
    options.progress = [progress = std::move(progress)](const QString&, double fraction) {
      progress(fraction);
    };
  }
  putFile(path, audioKey(secondsSince1970(), path), token, options,
          [completion = std::move(completion), failure = std::move(failure)](
              const platform::UploadResult& result) { finish(result, completion, failure); });
}

void QVQiniuUploadHelper::finish(const platform::UploadResult& result, const CompletionBlock& completion,
                                 const FailureBlock& failure) {
  // A non-empty "key" in the answer counts as success even when an error is also present.
  const QString key = result.answer.value(QStringLiteral("key")).toString();
  if (!key.isEmpty()) {
    if (completion) completion(key);
    return;
  }
  if (!failure) return;
  // An answer without a key stored nothing the caller could use.
  failure(result.error
              ? storageError(*result.error)
              : storageFailure(kAnswerWithoutKeyCode, QStringLiteral("storage host answered without a key")));
}

// Example: a refused upload with the message "bad token" shows that message; a token failure, or a
// storage error with an empty message, shows kUploadFailedStatus.
QString QVQiniuUploadHelper::shownFailure(const QVAPIError& error) {
  const QString description = error.description();
  return error.domain != kStorageErrorDomain || description.isEmpty() ? kUploadFailedStatus : description;
}
