#pragma once

#include "listening/QVBulletListView.h"
#include "services/QVAudioPlayer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QVProgressSlider;
class QVSongLyricView;
class QVSongModel;
class QVSongPlayerView;

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

// What the song page hands the player; every answer is optional.
class QVSongPlayerViewDataSource {
 public:
  virtual ~QVSongPlayerViewDataSource() = default;
  virtual const QVBulletBuckets* preparedBullets() { return nullptr; }
  virtual bool isBulletOpen() { return false; }
};

// What the player tells the song page. Only showVCWithRoute and the drag's
// end are sent.
class QVSongPlayerViewDelegate {
 public:
  virtual ~QVSongPlayerViewDelegate() = default;
  virtual void showVCWithRoute(const QString& /*route*/) {}
  virtual void songPlayerViewProgressSliderTouchDown(QVSongPlayerView* /*view*/,
                                                     QVProgressSlider* /*slider*/) {}
  virtual void songPlayerViewProgressSliderValueChanged(QVSongPlayerView* /*view*/,
                                                        QVProgressSlider* /*slider*/) {}
  virtual void songPlayerViewProgressSliderDragEnded(QVSongPlayerView* /*view*/,
                                                     QVProgressSlider* /*slider*/) {}
};

// The square player at the top of the song page: the cover, the lyric line
// in time, the bullet overlay, and along the bottom the position slider with
// the time and the play count. It plays the song on the shared audio player,
// follows the player's reports, and runs the overlay while the song plays.
class QVSongPlayerView : public QWidget,
                         public QVAudioPlayerDelegate,
                         public QVBulletListViewDataSource,
                         public QVBulletListViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kBarHeight = 19;
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  // Whatever the frame, the view is a square of the screen's width at (0, 0).
  // `bulletTimers` and `bulletRandom` go to the overlay (defaults there).
  explicit QVSongPlayerView(const QRect& frame = {}, QWidget* parent = nullptr,
                            platform::RepeatingTimerFactory bulletTimers = {},
                            QVBulletListView::RandomSource bulletRandom = {});

  // Not owned: the song page that holds the view.
  void setDataSource(QVSongPlayerViewDataSource* dataSource) { dataSource_ = dataSource; }
  void setDelegate(QVSongPlayerViewDelegate* delegate) { delegate_ = delegate; }

  // Shows `song` and plays it: a new file is loaded and started, the file the
  // player already holds resumes.
  void setUpWithSong(std::shared_ptr<QVSongModel> song);
  // Toggles playback; a stopped song is loaded again.
  void playBtnPressed();
  // The same, for a tap anywhere on the cover area.
  void fakePlayBtnPressed();

  // Overlay data source and delegate.
  const QVBulletBuckets* preparedBullets() override;
  double currentTime() override;
  bool isBulletOpen() override;
  void showVCWithRoute(const QString& route) override;

  // Player reports.
  void audioPlayerDidPlay(QVAudioPlayer* player) override;
  void audioPlayerDidPause(QVAudioPlayer* player) override;
  void audioPlayerDidFinishPlaying(QVAudioPlayer* player) override;

  // The progress tick: lyric line, slider and label follow the player.
  void updateProgressSlider();
  void updateTimeLabel();

  const std::shared_ptr<QVSongModel>& song() const { return song_; }
  QVAudioPlayer* audioPlayer() const { return audioPlayer_; }
  platform::ui::ImageView* coverImageView() const { return coverImageView_; }
  platform::ui::Button* playBtn() const { return playBtn_; }
  QVSongLyricView* lyricView() const { return lyricView_; }
  QVBulletListView* bulletListView() const { return bulletListView_; }
  QVProgressSlider* progressSlider() const { return progressSlider_; }
  QLabel* currentPlaybackTimeLabel() const { return currentPlaybackTimeLabel_; }
  platform::ui::ImageView* playCountIcon() const { return playCountIcon_; }
  QLabel* playCountLabel() const { return playCountLabel_; }
  bool isDragging() const { return isDragging_; }
  bool isUpdatingProgress() const { return updateProgressSliderTimer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPlaying(bool playing);
  void buildProgressBar(int side);
  void progressSliderTouchDown();
  void progressSliderValueChanged();
  void progressSliderDragEnded();
  void updatePlayCount();
  void startUpdatingProgress();
  void stopUpdatingProgress();
  double playerDuration();

  QVSongPlayerViewDataSource* dataSource_ = nullptr;
  QVSongPlayerViewDelegate* delegate_ = nullptr;
  QPointer<QVAudioPlayer> audioPlayer_;
  std::shared_ptr<QVSongModel> song_;
  platform::ui::ImageView* coverImageView_;
  platform::ui::Button* playBtn_;
  QVSongLyricView* lyricView_;
  QVBulletListView* bulletListView_;
  QVProgressSlider* progressSlider_ = nullptr;
  QLabel* currentPlaybackTimeLabel_ = nullptr;
  platform::ui::ImageView* playCountIcon_ = nullptr;
  QLabel* playCountLabel_ = nullptr;
  bool isDragging_ = false;
  // Seconds of the song shown, as the player last knew it.
  double knownLength_ = 0;
  QTimer updateProgressSliderTimer_;
};
