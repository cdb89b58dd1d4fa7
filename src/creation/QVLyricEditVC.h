#pragma once

#include "creation/QVCreationScreen.h"
#include "creation/QVLinePreview.h"
#include "creation/QVLyricEditProgressView.h"
#include "creation/QVLyricEditView.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ScrollView.h"
#include "screens/QVBaseVC.h"
#include "services/QVAudioPlayer.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

// The lyric editor ("/create.flow/lyric.edit/"): one line view per timed line
// of the chosen tune under a header with the singer and the count of complete
// lines. Any line can be heard sung; the lines are kept in the current draft
// every 10 s while one is complete and on leaving; "下一步" checks every line
// and opens the cover screen.
class QVLyricEditVC : public QVBaseVC,
                      public QVLyricEditViewDelegate,
                      public QVAudioPlayerDelegate,
                      public QVLyricEditProgressViewDelegate,
                      public platform::ui::ScrollViewDelegate,
                      public QVCreationScreen {
  Q_OBJECT
 public:
  static inline const QString kPageView = QStringLiteral("create.flow_write.lyric_view");
  static constexpr std::size_t kNoLine = QVLinePreview::kNoLine;
  static constexpr std::chrono::milliseconds kSaveDraftInterval{10000};

  explicit QVLyricEditVC(QObject* parent = nullptr);
  // Sings line previews with `synthesizer` (the shared wrapper when empty).
  explicit QVLyricEditVC(QVSynthesisTask::Synthesizer synthesizer,
                         std::chrono::milliseconds previewTimeout = QVSynthesisTask::kDefaultTimeout,
                         QObject* parent = nullptr);
  ~QVLyricEditVC() override;

  void loadLyrics();
  void nextStep();
  void navigationBack();
  void saveDraft();
  void autoCompleteLyrics();
  void resetPreviousPlayingIndex() { preview_->resetPreviousPlayingIndex(); }

  void changeSinger() override;
  void lyricEditViewDidClickListenBtn(QVLyricEditView* view, platform::ui::Button* listenBtn) override;
  void completeEditLyricEditView(QVLyricEditView* view) override;
  void uncompleteFromCompleteEdit() override;
  void finishEditLyricEditView(QVLyricEditView* view) override;
  void audioPlayerDidFinishPlaying(QVAudioPlayer* player) override;
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;

  const std::vector<std::shared_ptr<QVLyricModel>>& lyrics() const { return lyrics_; }
  const std::vector<QVLyricEditView*>& lyricEditViews() const { return lyricEditViews_; }
  QVLyricEditProgressView* lyricEditProgressView() const { return lyricEditProgressView_; }
  platform::ui::ScrollView* scrollView() const { return scrollView_; }
  std::size_t completeEditCount() const { return completeEditCount_; }
  std::size_t previousPlayingIndex() const { return preview_->previousPlayingIndex(); }
  bool isCreating() const { return preview_->isCreating(); }
  bool isAutosaving() const { return saveDraftTimer_.isActive(); }
  QString pageView() const override { return kPageView; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readLyrics();
  void setUpLyrics(std::vector<std::shared_ptr<QVLyricModel>> lyrics);
  void setUpLyricEditViews();
  void showProgress();
  void layOut();
  void failNextStep(const QString& reason);
  void leaveWithoutClick();
  void setBottomInset(double bottom);
  // Scrolls the line view into the part of the list the keyboard leaves free.
  void scrollToShow(const QVLyricEditView* lineView);

  std::vector<std::shared_ptr<QVLyricModel>> lyrics_;
  std::vector<QVLyricEditView*> lyricEditViews_;
  QVLyricEditProgressView* lyricEditProgressView_ = nullptr;
  platform::ui::ScrollView* scrollView_ = nullptr;
  // The stack's view owns every widget above and may go before this screen
  // does; the guard tells when the scroll view has begun to go.
  QPointer<QObject> scrollViewGuard_;
  std::size_t completeEditCount_ = 0;
  bool backFromClick_ = false;
  // The song being made when the lines were read.
  quint64 song_ = 0;
  QTimer saveDraftTimer_;
  QVLinePreview* preview_;
  std::vector<platform::NotificationCenter::Observation> keyboardObservations_;
  platform::NotificationCenter::Observation terminationObservation_;
};
