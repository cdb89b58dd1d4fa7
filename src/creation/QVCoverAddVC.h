#pragma once

#include "creation/QVCreationScreen.h"
#include "screens/QVBaseVC.h"
#include "services/QVAudioPlayer.h"

#include <QImage>
#include <QTimer>

class QLabel;
class QVCreationFlow;
class QVProgressSlider;
class QVSongLyricView;

namespace platform::ui {
class Button;
class ImageView;
class ScrollView;
}  // namespace platform::ui

// The cover screen ("/create.flow/cover.add/"): has the creation flow mix the
// whole song with the backing track and plays it with a position slider and
// the user's words over the cover; the user picks a square cover; "下一步"
// needs one and opens the submit screen.
class QVCoverAddVC : public QVBaseVC, public QVAudioPlayerDelegate, public QVCreationScreen {
  Q_OBJECT
 public:
  static inline const QString kPageView = QStringLiteral("create.flow_preview_view");
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  explicit QVCoverAddVC(QObject* parent = nullptr);
  // Mixes through `flow`.
  explicit QVCoverAddVC(std::shared_ptr<QVCreationFlow> flow, QObject* parent = nullptr);
  // A mix still on its way ends with the screen: the words may change
  // before the next one.
  ~QVCoverAddVC() override;

  void mixSong();
  void listenBtnPressed();
  void updateProgressSlider();
  void updateTimeLabel();
  void progressSliderTouchDown();
  void progressSliderValueChanged();
  void progressSliderDragEnded();
  // Lets the user pick a picture, cropped square, for the cover.
  void addCoverImage();
  // Takes a picked picture, already cropped square; a null one changes nothing.
  void didPickCoverImage(const QImage& image);
  void nextStep();

  void audioPlayerDidPlay(QVAudioPlayer* player) override;
  void audioPlayerDidPause(QVAudioPlayer* player) override;
  void audioPlayerDidFinishPlaying(QVAudioPlayer* player) override;

  platform::ui::ImageView* coverImageView() const { return coverImageView_; }
  QVSongLyricView* lyricView() const { return lyricView_; }
  platform::ui::Button* addCoverBtn() const { return addCoverBtn_; }
  QVProgressSlider* progressSlider() const { return progressSlider_; }
  QLabel* currentPlaybackTimeLabel() const { return currentPlaybackTimeLabel_; }
  QLabel* durationTimeLabel() const { return durationTimeLabel_; }
  platform::ui::Button* listenBtn() const { return listenBtn_; }
  bool isUpdatingProgress() const { return updateProgressSliderTimer_.isActive(); }
  QString pageView() const override { return kPageView; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPlayerPanel(QWidget* panel);
  void mixFinished(bool mixed);
  void previewReady(const QString& path);
  void playCreatedSong();
  void invalidateUpdateProgressSliderTimer();
  double duration();

  platform::ui::ScrollView* scrollView_ = nullptr;
  platform::ui::ImageView* coverImageView_ = nullptr;
  QVSongLyricView* lyricView_ = nullptr;
  platform::ui::Button* addCoverBtn_ = nullptr;
  QVProgressSlider* progressSlider_ = nullptr;
  QLabel* currentPlaybackTimeLabel_ = nullptr;
  QLabel* durationTimeLabel_ = nullptr;
  platform::ui::Button* listenBtn_ = nullptr;
  QTimer updateProgressSliderTimer_;
  bool isDragging_ = false;
  bool isPreviousPlaying_ = false;
  double knownDuration_ = 0;
  // The mix as plain PCM, played while and after the M4A is encoded.
  std::shared_ptr<QVFileModel> previewAudio_;
};
