#pragma once

#include "network/QVRequestGroup.h"
#include "ui/QVBaseVC.h"

#include <optional>

class QPlainTextEdit;
struct QVAPIError;
class QVQiniuUploadHelper;
class QVSongModel;

// The submit screen ("/create.flow/song.submit/"): the song's name and an
// introduction; "发布" uploads the cover and the mixed song to storage and
// publishes the song, then shows its page on top of the first screen.
//
// One press publishes at most one song: a press while an attempt runs does
// nothing, and answers that belong to an earlier attempt are dropped. The
// storage keys of finished uploads are kept for the next attempt.
class QVSongSubmitVC : public QVBaseVC {
  Q_OBJECT
 public:
  static inline const QString kRoute = QStringLiteral("/create.flow/song.submit/");
  static inline const QString kPageView = QStringLiteral("create.flow_fill.info_view");
  static inline const QString kPictureBucket = QStringLiteral("qelvo-picture");
  static inline const QString kMediaBucket = QStringLiteral("qelvo-media");

  explicit QVSongSubmitVC(QObject* parent = nullptr);
  // Uploads through `uploader` (the shared one otherwise); it must outlive the screen.
  explicit QVSongSubmitVC(const QVQiniuUploadHelper& uploader, QObject* parent = nullptr);

  void submitBtnPressed();
  bool isLogin();

  QPlainTextEdit* titleTextView() const { return titleTextView_; }
  QPlainTextEdit* introTextView() const { return introTextView_; }
  const std::optional<QString>& imageUrl() const { return imageUrl_; }
  const std::optional<QString>& mediaUrl() const { return mediaUrl_; }
  bool isCreating() const { return isCreating_; }
  QString pageView() const override { return kPageView; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void upload();
  void uploadSuccess(quint64 attempt);
  void uploadFailed(quint64 attempt, const QVAPIError& error);
  void submit(quint64 attempt);
  void published(quint64 attempt, const std::shared_ptr<QVSongModel>& song);
  void failed(const QString& reason, const QString& shown);
  void showFailureAgainAfterLateUpload(quint64 attempt);

  const QVQiniuUploadHelper& uploader_;
  QPlainTextEdit* titleTextView_ = nullptr;
  QPlainTextEdit* introTextView_ = nullptr;
  std::optional<QString> imageUrl_;
  std::optional<QString> mediaUrl_;
  bool isCreating_ = false;
  quint64 attempt_ = 0;
  // What the last failed attempt showed, until the next attempt starts.
  std::optional<QString> shownFailure_;
  // Last, so that the screen's requests are cancelled before the rest goes.
  QVRequestGroup requests_;
};
