#pragma once

#include "platform/ui/ScrollView.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace platform::ui {

class ImageView;
class PageControl;

// Full-screen intro pages, each a background picture that fills it, paged
// sideways with a page control near the bottom. There is no skip button:
// swiping on past the last page fades the intro out and closes it.
// Besides swiping, the arrow keys and the wheel turn one page at a time.
// A page's picture is decoded when the page first comes into view, so the
// first frame waits for one picture only.
class IntroView : public QWidget, private ScrollViewDelegate {
  Q_OBJECT
 public:
  // The background of a 0-based page; a null picture leaves the page
  // without one.
  using PictureSource = std::function<QPixmap(int page)>;

  IntroView(int pageCount, PictureSource pictureForPage, QWidget* parent = nullptr);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  int currentPage() const;
  void scrollToPage(int page, bool animated);

  // Distance of the page control's top from the bottom edge.
  void setPageControlY(int distance);
  PageControl* pageControl() const { return pageControl_; }
  ScrollView* scrollView() const { return scrollView_; }

  // Covers `parent` and shows at once (0) or fading in over `milliseconds`.
  void showIn(QWidget* parent, int milliseconds);
  bool isFinished() const { return finished_; }

 signals:
  void finished();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Turns `step` pages from the page shown or being turned to; past the last
  // page the intro closes.
  void turnPages(int step);
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;
  void layoutPages();
  void loadPagesInView();
  void setOpacity(double opacity);
  void finishIfPastTheEnd();

  PictureSource pictureForPage_;
  std::vector<ImageView*> pages_;
  std::vector<bool> loaded_;
  ScrollView* scrollView_;
  PageControl* pageControl_;
  int pageControlY_ = 60;
  bool finished_ = false;
  std::optional<int> turningTo_;
  int wheelTurn_ = 0;  // wheel travel not yet turned into a page, in eighths of a degree
};

}  // namespace platform::ui
