#pragma once

#include "creation/QVSongPublisher.h"
#include "ui/QVBaseVC.h"

#include <optional>

class QPlainTextEdit;
class QVQiniuUploadHelper;
class QVSongModel;

// The submit screen ("/create.flow/song.submit/"): the song's name and an
// introduction; "发布" publishes the song being made (QVSongPublisher), shows
// how that goes, and then shows the song's page on top of the first screen.
// One press publishes at most one song: a press while an attempt runs does
// nothing.
class QVSongSubmitVC : public QVBaseVC {
  Q_OBJECT
 public:
  static inline const QString kPageView = QStringLiteral("create.flow_fill.info_view");

  explicit QVSongSubmitVC(QObject* parent = nullptr);
  // Uploads through `uploader` (the shared one otherwise); it must outlive the screen.
  explicit QVSongSubmitVC(const QVQiniuUploadHelper& uploader, QObject* parent = nullptr);

  void submitBtnPressed();
  bool isLogin();

  QPlainTextEdit* titleTextView() const { return titleTextView_; }
  QPlainTextEdit* introTextView() const { return introTextView_; }
  const std::optional<QString>& imageUrl() const { return publisher_.coverKey(); }
  const std::optional<QString>& mediaUrl() const { return publisher_.audioKey(); }
  bool isCreating() const { return waitingForMix_ || publisher_.isPublishing(); }
  QString pageView() const override { return kPageView; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  static void showProgress(const QVSongPublisher::Progress& progress);
  void showOutcome(const QVSongPublisher::Outcome& outcome);
  void published(const std::shared_ptr<QVSongModel>& song);
  void publish();

  QPlainTextEdit* titleTextView_ = nullptr;
  // Pressed while the whole-song mix was still being encoded: publishing
  // starts once it is done, with the encoded file.
  bool waitingForMix_ = false;
  QPlainTextEdit* introTextView_ = nullptr;
  // Last, so that its requests are cancelled before the rest goes.
  QVSongPublisher publisher_;
};
