#pragma once

#include "network/QVAPIError.h"
#include "platform/StorageUploadClient.h"

#include <QImage>
#include <QString>

#include <functional>

class QVRequestGroup;

// Uploads pictures and song audio to a storage bucket: first a token for the
// bucket from the API ("common/upload_token"), then the upload under a key
// made from the current time. Completion gets the stored key.
//
// The helper shows nothing itself: its caller owns the progress overlay, and
// shownFailure() gives the text a failure shows.
//
// Threads: with a token in hand, the upload reports on the main thread and
// its audio progress on the transfer's thread. Given a request group, every
// report, progress included, comes where that group delivers its answers
// (on the main thread while its owner lives, for a screen's group).
class QVQiniuUploadHelper : public platform::StorageUploadClient {
 public:
  using CompletionBlock = std::function<void(const QString& key)>;
  using FailureBlock = std::function<void(const QVAPIError& error)>;
  using ProgressBlock = std::function<void(double fraction)>;

  static inline const QString kStorageErrorDomain = QStringLiteral("storage");
  static inline const QString kUploadFailedStatus = QStringLiteral("上传失败，请重试");
  static inline const QString kUploadingStatus = QStringLiteral("正在上传...");

  static QVQiniuUploadHelper& shared();
  explicit QVQiniuUploadHelper(QString uploadHost = platform::BuildSettings::current().uploadHost);

  // The token request goes out in `requests`, the caller's.
  void uploadImage(QVRequestGroup& requests, const QImage& image, const QString& bucket,
                   CompletionBlock completion, FailureBlock failure) const;
  void uploadAudioWithPath(QVRequestGroup& requests, const QString& path, const QString& bucket,
                           CompletionBlock completion, FailureBlock failure,
                           ProgressBlock progress = {}) const;

  // The second step, with a token in hand.
  void uploadImageWithToken(const QImage& image, const QString& token, CompletionBlock completion,
                            FailureBlock failure) const;
  void uploadAudioWithToken(const QString& path, const QString& token, CompletionBlock completion,
                            FailureBlock failure, ProgressBlock progress = {}) const;

  // What a failed upload shows: "上传失败，请重试" when no token could be had
  // or the storage gave no text, else the storage's text.
  static QString shownFailure(const QVAPIError& error);
  // A failed upload as reported: domain "storage", the host's status when
  // it answered (-1 when it did not, -3 for a file that cannot be read), and
  // the storage client's message as the description.
  static QVAPIError storageError(const platform::Error& error);

  // "jpg/<t>/<md5 of t>" and "m4a/<t>/<md5 of path>.m4a", t being seconds
  // since 1970 in their shortest decimal form.
  static QString imageKey(double secondsSince1970);
  static QString audioKey(double secondsSince1970, const QString& path);

 private:
  void requestToken(QVRequestGroup& requests, const QString& bucket,
                    std::function<void(const QString& token)> upload, FailureBlock failure) const;
  static void finish(const platform::UploadResult& result, const CompletionBlock& completion,
                     const FailureBlock& failure);
};
