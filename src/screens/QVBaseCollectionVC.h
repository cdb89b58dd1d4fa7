#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/CircleChart.h"
#include "platform/ui/CollectionView.h"
#include "screens/QVBaseListVC.h"

#include <QPointer>

#include <memory>

// A list screen over a grid. With a refreshBlock it also refreshes by pull:
// a circle beside the title fills as the list is pulled down, and a pull past
// 44 points, let go, runs the refreshBlock under a spinner.
class QVBaseCollectionVC : public QVBaseListVC,
                           public platform::ui::CollectionViewDataSource,
                           public platform::ui::CollectionViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kPullDistance = 44;

  explicit QVBaseCollectionVC(QObject* parent = nullptr);
  ~QVBaseCollectionVC() override;

  // Made on first use (again after a memory warning dropped it).
  platform::ui::CollectionView* collectionView();
  // A flow layout with no spacing unless a subclass sets another before the
  // view loads.
  std::shared_ptr<platform::ui::CollectionViewLayout> collectionViewLayout();
  void setCollectionViewLayout(std::shared_ptr<platform::ui::CollectionViewLayout> layout);

  platform::ui::CircleChart* loadingCircleView() const { return loadingCircleView_; }
  platform::ui::ActivityIndicator* loadingView() const { return loadingView_; }
  bool isTriggered() const { return isTriggered_; }
  bool isDragging() const { return isDragging_; }

  // Stops the spinner and reloads a second later.
  void finishLoadingData() override;
  // Reloads on the main queue, after what is already queued.
  void reloadListView() override;

  // No items and no cells here; subclasses answer.
  int numberOfItemsInSection(platform::ui::CollectionView& collectionView, int section) override;
  platform::ui::ListCell* cellForItemAtIndexPath(platform::ui::CollectionView& collectionView,
                                                 const platform::ui::IndexPath& indexPath) override;

  // Subclasses that watch scrolling themselves call these as well.
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate) override;

 protected:
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

 private:
  void placeRefreshIndicators();
  void followPull(const platform::ui::ScrollView& scrollView);
  void releaseCollection();
  void reloadCollection();

  QPointer<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<platform::ui::CollectionViewLayout> collectionViewLayout_;
  QPointer<platform::ui::CircleChart> loadingCircleView_;
  QPointer<platform::ui::ActivityIndicator> loadingView_;
  bool isTriggered_ = false;
  bool isDragging_ = false;
};
