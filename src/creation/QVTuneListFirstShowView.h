#pragma once

#include <QWidget>

namespace platform::ui {
class ImageView;
}

// The tune picker's one-time tip over the list. A tap hides it.
class QVTuneListFirstShowView : public QWidget {
  Q_OBJECT
 public:
  // The user-defaults flag set once the tip has been shown.
  static inline const QString kShownKey = QStringLiteral("QVTuneListFirstShowKey");

  explicit QVTuneListFirstShowView(QWidget* parent = nullptr);

  platform::ui::ImageView* tipImageView() const { return tipImageView_; }
  // Fades out over 0.25 s, then goes.
  void hideTip();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  platform::ui::ImageView* tipImageView_;
  bool hiding_ = false;
};
