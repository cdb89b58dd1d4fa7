#pragma once

#include "listening/QVEntityPageVC.h"
#include "listening/QVPageObjectViewModels.h"
#include "listening/QVSingerHeaderView.h"

// "/singer/:singerId": a virtual singer and the songs it sang; "试听" plays
// its sample, "选此歌手进行创作" starts the flow with the singer, at the tune
// picker.
class QVSingerVC : public QVEntityPageVC {
  Q_OBJECT
 public:
  explicit QVSingerVC(QObject* parent = nullptr) : QVEntityPageVC(parent) {}

  std::shared_ptr<QVSingerViewModel> singerViewModel() {
    return std::static_pointer_cast<QVSingerViewModel>(objectViewModel());
  }
  QVSingerHeaderView* singerHeaderView() const { return singerHeaderView_; }

  void createSong();
  // Plays the sample, or stops it when it is the one loaded.
  void listenSample();

 protected:
  QString routeParameterName() const override { return QStringLiteral("singerId"); }
  std::shared_ptr<QVBaseViewModel> makeObjectViewModel() const override;
  void setObjectId(QVBaseViewModel& viewModel, const QString& id) const override;
  void setListFilter(QVSongListViewModel& list, const QString& id) const override { list.singerId = id; }
  QString pageViewName() const override { return QStringLiteral("singer_view"); }
  double headerHeight() const override { return QVSingerHeaderView::heightForView(); }
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) override;
  void willLoadBrowseView() override;
  void didLoadBrowseView() override;
  BottomBar bottomBar() const override;
  void bottomBarPressed() override { createSong(); }
  void viewWillDisappear(bool animated) override;

 private:
  QPointer<QVSingerHeaderView> singerHeaderView_;
};
