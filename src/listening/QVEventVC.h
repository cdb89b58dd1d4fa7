#pragma once

#include "listening/QVEntityPageVC.h"
#include "listening/QVEventHeaderView.h"
#include "listening/QVPageObjectViewModels.h"

// "/event/:eventId": a song-writing event and its entries. The event shows
// from the cache first; the page cannot be pulled past its top, and the
// bottom bar "立即参与" slides in once the header's own button has
// scrolled away.
class QVEventVC : public QVEntityPageVC, public QVEventHeaderViewDelegate {
  Q_OBJECT
 public:
  // The header's bottom strip, the gap above it, its button, the bar and the
  // status bar: once scrolled past, the header's button is under the bar.
  static constexpr double kHeaderButtonReach = 50 + 24 + 44 + 44 + 20;
  static constexpr int kSlideMilliseconds = 200;

  explicit QVEventVC(QObject* parent = nullptr) : QVEntityPageVC(parent) {}

  std::shared_ptr<QVEventViewModel> eventViewModel() {
    return std::static_pointer_cast<QVEventViewModel>(objectViewModel());
  }
  QVEventHeaderView* eventHeaderView() const { return eventHeaderView_; }

  void creatBtnPress() override;
  // Slides the bottom bar in or out for the current offset.
  void setUpCreatSongBtn();
  // Whether the bottom bar is (or is sliding) in.
  bool isCreateBarIn() const { return createBarIn_; }

 protected:
  QString routeParameterName() const override { return QStringLiteral("eventId"); }
  std::shared_ptr<QVBaseViewModel> makeObjectViewModel() const override;
  void setObjectId(QVBaseViewModel& viewModel, const QString& id) const override;
  void setListFilter(QVSongListViewModel& list, const QString& id) const override { list.eventId = id; }
  QString pageViewName() const override { return QStringLiteral("evnet_view"); }
  double headerHeight() const override { return QVEventHeaderView::heightForView(); }
  void registerHeaderClass(platform::ui::CollectionView& collectionView) override;
  platform::ui::ReusableView* headerView(platform::ui::CollectionView& collectionView,
                                         const platform::ui::IndexPath& indexPath) override;
  void didSelectSong(const std::shared_ptr<QVSongModel>& song, int row) override;
  void didLoadBrowseView() override;
  void didLoadObject() override;
  bool createNeedsObject() const override { return false; }
  void adjustScrollOffset(platform::ui::ScrollView& scrollView) override;
  void didScrollBrowseView(platform::ui::ScrollView& scrollView) override;
  void placeBottomBar() override;
  BottomBar bottomBar() const override;
  void bottomBarPressed() override { creatBtnPress(); }
  void viewWillAppear(bool animated) override;

 private:
  void slideCreateBar(bool in);

  QPointer<QVEventHeaderView> eventHeaderView_;
  bool createBarIn_ = false;
};
