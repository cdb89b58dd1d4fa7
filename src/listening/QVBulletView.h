#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>

class QLabel;
class QVBulletModel;

namespace platform::ui {
class Button;
}

class QVBulletViewDelegate {
 public:
  virtual ~QVBulletViewDelegate() = default;
  virtual void showVCWithRoute(const QString& /*route*/) {}
};

// One flying bullet comment: the author's avatar and the text on a dark
// rounded strip, 28 points high. It flies at constant speed over `duration`
// seconds; a paused flight continues from where it stopped.
class QVBulletView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 28;

  explicit QVBulletView(QWidget* parent = nullptr);

  // Shows the bullet and sizes the view to its text (measured once here).
  void setUpWithBullet(std::shared_ptr<QVBulletModel> bullet);
  const std::shared_ptr<QVBulletModel>& bullet() const { return bullet_; }

  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  // True from the launch until the flight completes; an interrupted flight
  // stays true.
  bool isShowing() const { return isShowing_; }

  // Moves the left edge linearly from where it stands to `left` over the
  // duration.
  void flyTo(double left);
  void pauseLayer();
  void resumeLayer();
  // The running flight, or null before the launch.
  QVariantAnimation* flight() const { return flight_; }

  // Asks the delegate to show the author's page.
  void avatarBtnPressed();
  void setDelegate(QVBulletViewDelegate* delegate) { delegate_ = delegate; }

  platform::ui::Button* avatarBtn() const { return avatarBtn_; }
  QLabel* bulletLabel() const { return bulletLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<QVBulletModel> bullet_;
  double duration_ = 0;
  bool isShowing_ = false;
  QPointer<QVariantAnimation> flight_;
  platform::ui::Button* avatarBtn_;
  QLabel* bulletLabel_;
  QPixmap strip_;  // the rounded backing strip at the view's size
  QVBulletViewDelegate* delegate_ = nullptr;
};
