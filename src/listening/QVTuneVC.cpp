/*
 * Gives the shared entity page what is specific to tunes: a tune view model keyed by the route's
 * id, a header filled from that model, the title and refresh setup, song taps, and the creation
 * started from the bottom bar.
 */
#include "listening/QVTuneVC.h"

#include "making/QVCreationStart.h"
#include "model/QVTuneModel.h"
#include "screens/QVStyle.h"
#include "services/QVTracker.h"

std::shared_ptr<QVBaseViewModel> QVTuneVC::makeObjectViewModel() const {
  return std::make_shared<QVTuneViewModel>();
}

void QVTuneVC::setObjectId(QVBaseViewModel& viewModel, const QString& id) const {
  static_cast<QVTuneViewModel&>(viewModel)._id = id;
}

void QVTuneVC::registerHeaderClass(platform::ui::CollectionView& collectionView) {
  collectionView.registerSupplementaryViewClass<QVTuneHeaderView>(platform::ui::ElementKind::SectionHeader,
                                                                  QStringLiteral("QVTuneHeaderView"));
}

platform::ui::ReusableView* QVTuneVC::headerView(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) {
  QVTuneHeaderView* header = dequeueHeaderOnce(collectionView, indexPath, tuneHeaderView_);
  // Refilled each time the header is asked for, so it follows the loaded tune. Before loading it
  // is given none and shows blank.
  if (header != nullptr) header->setUpWithTune(tuneViewModel()->objectAs<QVTuneModel>());
  return header;
}

void QVTuneVC::willLoadBrowseView() {
  setTitle(QStringLiteral("原曲"));
  setRefreshOfListAndObject();
}

void QVTuneVC::didSelectSong(const std::shared_ptr<QVSongModel>& song, int /*row*/) {
  pushSongReporting(song, QStringLiteral("tune_song.click"));
}

QVBrowseCollectionVC::BottomBar QVTuneVC::bottomBar() const {
  return {QStringLiteral("选此歌曲进行创作"), QVStyle::kAccentColor};
}

void QVTuneVC::createSong() {
  const auto tune = tuneViewModel()->objectAs<QVTuneModel>();
  // Before the tune has loaded, a press does nothing and is not tracked.
  if (!tune) return;
  QVTracker::trackEvent(QStringLiteral("tune_create"));
  startSongCreation(*this, {.tune = tune});
}
