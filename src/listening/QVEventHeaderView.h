#pragma once

#include "listening/QVPageHeaderView.h"

#include <memory>

class QVEventModel;
class QVFillView;

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

class QVEventHeaderViewDelegate {
 public:
  virtual ~QVEventHeaderViewDelegate() = default;
  virtual void creatBtnPress() = 0;
};

// The event page's header: the event's picture, its description on a shaded
// panel, "立即参与" and the number of songs entered ("投稿").
class QVEventHeaderView : public QVPageHeaderView {
  Q_OBJECT
 public:
  explicit QVEventHeaderView(QWidget* parent = nullptr);

  // Screen width x 924 / 750.
  static double heightForView();

  void setUpWithEvent(const std::shared_ptr<QVEventModel>& event);

  // Not owned; forgotten when it is a QObject that goes away.
  void setDelegate(QVEventHeaderViewDelegate* delegate);
  void createBtnPress();

  platform::ui::ImageView* backgroundImageView() const { return backgroundImageView_; }
  QVFillView* introBackgroundView() const { return introBackgroundView_; }
  QLabel* introLabel() const { return introLabel_; }
  platform::ui::Button* createBtn() const { return createBtn_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  platform::ui::ImageView* backgroundImageView_;
  QVFillView* introBackgroundView_;
  QLabel* introLabel_;
  platform::ui::Button* createBtn_;
  QVEventHeaderViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
};
