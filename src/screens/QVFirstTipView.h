#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace platform::ui {
class ImageView;
}

// A hint shown once over a screen: a picture at a fixed place on a view with
// no background of its own, so the screen stays visible under it. A tap
// anywhere fades it out over 0.25 s, after which it goes.
class QVFirstTipView : public QWidget {
  Q_OBJECT
 public:
  platform::ui::ImageView* tipImageView() const { return tipImageView_; }
  void hideTip();

 protected:
  QVFirstTipView(const QPixmap& tip, const QRect& tipFrame, QWidget* parent);
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  platform::ui::ImageView* tipImageView_;
  bool hiding_ = false;
};
