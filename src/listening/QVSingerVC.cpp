/*
 * Supplies the singer page's parts to the shared entity page: its view model and id, its header,
 * the "试听" button, song clicks, the bottom bar, and starting a creation with the loaded singer.
 * The sample preview plays through the shared audio player. The button toggles it, and it is
 * paused or stopped when the page leaves the screen.
 */
#include "listening/QVSingerVC.h"

#include "making/QVCreationStart.h"
#include "model/QVSingerModel.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVBarButtons.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"
#include "services/QVAudioPlayer.h"
#include "services/QVTracker.h"

std::shared_ptr<QVBaseViewModel> QVSingerVC::makeObjectViewModel() const {
  return std::make_shared<QVSingerViewModel>();
}

void QVSingerVC::setObjectId(QVBaseViewModel& viewModel, const QString& id) const {
  // The cast holds because makeObjectViewModel makes a QVSingerViewModel.
  static_cast<QVSingerViewModel&>(viewModel)._id = id;
}

void QVSingerVC::registerHeaderClass(platform::ui::CollectionView& collectionView) {
  collectionView.registerSupplementaryViewClass<QVSingerHeaderView>(platform::ui::ElementKind::SectionHeader,
                                                                    QStringLiteral("QVSingerHeaderView"));
}

platform::ui::ReusableView* QVSingerVC::headerView(platform::ui::CollectionView& collectionView,
                                                   const platform::ui::IndexPath& indexPath) {
  QVSingerHeaderView* header = dequeueHeaderOnce(collectionView, indexPath, singerHeaderView_);
  // The header is filled on every call with the singer as loaded so far; none clears it.
  if (header != nullptr) header->setUpWithSinger(singerViewModel()->objectAs<QVSingerModel>());
  return header;
}

void QVSingerVC::willLoadBrowseView() {
  setTitle(QStringLiteral("歌手"));
  setRefreshOfListAndObject();
}

void QVSingerVC::didLoadBrowseView() {
  QVEntityPageVC::didLoadBrowseView();
  const QPixmap listen = QVImages::named(QStringLiteral("song_icon_listen_disabled"));
  // The same disabled listen picture serves both button states.
  setUpRightBtnWithText(*this, QStringLiteral("试听"), Qt::white, listen, listen,
                        [page = QPointer<QVSingerVC>(this)] {
                          if (page) page->listenSample();
                        });
}

void QVSingerVC::listenSample() {
  // The event is tracked even when there is no sample to play.
  QVTracker::trackEvent(QStringLiteral("singer_preview"));
  const auto singer = singerViewModel()->objectAs<QVSingerModel>();
  if (!singer || !singer->sample) return;
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // Pressing while this sample plays stops it; otherwise the sample is loaded and started.
  if (player->isCurrentPlaying(singer->sample)) {
    player->stop();
  } else {
    player->setUpWithAudio(singer->sample);
    player->play();
  }
}

void QVSingerVC::viewWillDisappear(bool animated) {
  QVEntityPageVC::viewWillDisappear(animated);
  const auto singer = singerViewModel()->objectAs<QVSingerModel>();
  QVAudioPlayer* player = QVAudioPlayer::sharedPlayer();
  // The player is left alone unless this singer's sample is the one playing.
  if (!singer || !singer->sample || !player->isCurrentPlaying(singer->sample)) return;
  // Covered by another screen: pause; leaving the stack: stop.
  const bool staysInStack = navigationController() != nullptr &&
                            navigationController()->screens().contains(this) &&
                            navigationController()->topScreen() != this;
  if (staysInStack) {
    player->pause();
  } else {
    player->stop();
  }
}

void QVSingerVC::didSelectSong(const std::shared_ptr<QVSongModel>& song, int /*row*/) {
  // The row is not used; only the song is reported.
  pushSongReporting(song, QStringLiteral("singer_song.click"));
}

QVBrowseCollectionVC::BottomBar QVSingerVC::bottomBar() const {
  return {QStringLiteral("选此歌手进行创作"), QVStyle::kAccentColor};
}

void QVSingerVC::createSong() {
  const auto singer = singerViewModel()->objectAs<QVSingerModel>();
  // Does nothing until the singer has loaded.
  if (!singer) return;
  QVTracker::trackEvent(QStringLiteral("song_create"));
  startSongCreation(*this, {.singer = singer});
}
