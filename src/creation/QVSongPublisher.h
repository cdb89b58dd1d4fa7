#pragma once

#include "creation/QVCreationFailure.h"
#include "model/QVLrcHelper.h"
#include "network/QVRequestGroup.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QVSongCreateHelper;
class QVSongModel;
class QVQiniuUploadHelper;
struct QVAPIError;

// All a song is published with.
struct QVSongRelease {
  QString name;
  QString intro;
  QImage cover;
  // The whole-song mix; none while it is missing or unfinished.
  std::optional<QString> audioPath;
  QVLyricLines lines;
  std::optional<QString> tuneId;
  std::optional<QString> singerId;
  std::optional<QString> eventId;

  // The song being made, under the given name and introduction.
  static QVSongRelease fromState(const QVSongCreateHelper& state, const QString& name, const QString& intro);
};

// Publishes a song: uploads its cover and its mix to storage, then sends the
// "song" request with their storage keys.
//
// One attempt runs at a time. The keys of finished uploads are kept for later
// attempts, so a retry uploads only what is missing; an upload that finishes
// after its attempt ended still leaves its key, but only the running attempt
// starts the request. A key is kept for the file it was uploaded from: an
// attempt with another cover or another mix uploads that one. Progress and
// the outcome are reported on the main thread, and only for the running
// attempt; nothing is reported once the publisher is gone. Main thread only.
class QVSongPublisher {
 public:
  enum class Stage { PreparingUploads, UploadingAudio, Publishing };
  struct Progress {
    Stage stage;
    double fraction = 0;  // of the audio upload
  };
  using Failure = QVCreationFailure;
  // The published song (it has an id), or why the attempt failed.
  using Outcome = std::variant<std::shared_ptr<QVSongModel>, Failure>;
  using ProgressHandler = std::function<void(const Progress&)>;
  using OutcomeHandler = std::function<void(const Outcome&)>;

  static inline const QString kPictureBucket = QStringLiteral("qelvo-picture");
  static inline const QString kMediaBucket = QStringLiteral("qelvo-media");

  // `uploader` must outlive the publisher.
  explicit QVSongPublisher(const QVQiniuUploadHelper& uploader);
  QVSongPublisher(const QVSongPublisher&) = delete;
  QVSongPublisher& operator=(const QVSongPublisher&) = delete;

  // Starts an attempt; false (and nothing happens) while one runs. The
  // outcome comes once per attempt.
  bool publish(QVSongRelease release, ProgressHandler progress, OutcomeHandler outcome);
  bool isPublishing() const { return stage_.has_value(); }

  // Storage keys of the cover and the audio, once uploaded.
  const std::optional<QString>& coverKey() const { return cover_.key; }
  const std::optional<QString>& audioKey() const { return audio_.key; }

  // Said when there is no whole-song mix to publish.
  static Failure noMix();

 private:
  // A file in storage and what it was uploaded from.
  struct Stored {
    std::optional<QString> key;
    QString source;
  };
  static QString coverSource(const QImage& cover);
  void forgetChangedFiles();
  void upload();
  void uploaded(quint64 attempt);
  void audioProgress(quint64 attempt, double fraction);
  void uploadFailed(quint64 attempt, const QVAPIError& error);
  void submit();
  void answered(quint64 attempt, const std::shared_ptr<QVSongModel>& song);
  void finish(const Outcome& outcome);
  bool runs(quint64 attempt) const { return attempt == attempt_ && stage_.has_value(); }
  void report(const Progress& progress) const;

  const QVQiniuUploadHelper& uploader_;
  Stored cover_;
  Stored audio_;
  QVSongRelease release_;
  ProgressHandler progress_;
  OutcomeHandler outcome_;
  quint64 attempt_ = 0;
  // The running attempt's stage; none at rest.
  std::optional<Stage> stage_;
  // Last, so that nothing more is delivered once the rest starts to go.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
