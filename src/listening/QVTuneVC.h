/*
 * Declares the tune page on top of the shared entity page. Its overrides name the "tuneId" route
 * parameter, filter the song list by that id, and give the page-view name, the header class and
 * height, and the bottom bar. Pressing the bottom bar runs createSong.
 */
#pragma once

#include "listening/QVEntityPageVC.h"
#include "listening/QVPageObjectViewModels.h"
#include "listening/QVTuneHeaderView.h"

// "/tune/:tuneId": a tune and the songs written to it; "选此歌曲进行创作"
// starts the flow with the tune, at the singer picker.
class QVTuneVC : public QVEntityPageVC {
  Q_OBJECT
 public:
  explicit QVTuneVC(QObject* parent = nullptr) : QVEntityPageVC(parent) {}

  // The static cast relies on the object view model being the QVTuneViewModel that
  // makeObjectViewModel creates.
  std::shared_ptr<QVTuneViewModel> tuneViewModel() {
    return std::static_pointer_cast<QVTuneViewModel>(objectViewModel());
  }
  QVTuneHeaderView* tuneHeaderView() const { return tuneHeaderView_; }

  void createSong();

 protected:
  QString routeParameterName() const override { return QStringLiteral("tuneId"); }
  std::shared_ptr<QVBaseViewModel> makeObjectViewModel() const override;
  void setObjectId(QVBaseViewModel& viewModel, const QString& id) const override;
  void setListFilter(QVSongListViewModel& list, const QString& id) const override { list.tuneId = id; }
  QString pageViewName() const override { return QStringLiteral("tune_view"); }
  // The height comes from the header class, so it is known before any header exists.
  double headerHeight() const override { return QVTuneHeaderView::heightForView(); }
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) override;
  void willLoadBrowseView() override;
  BottomBar bottomBar() const override;
  void bottomBarPressed() override { createSong(); }

 private:
  // Set when the header is first dequeued. It becomes null once that view is destroyed.
  QPointer<QVTuneHeaderView> tuneHeaderView_;
};
