#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace platform::ui {
class ImageView;
}

// The look shared by the tune and singer pickers' rows and forms.
namespace QVPickerStyle {

constexpr int kRowHeight = 84;
constexpr int kPictureLeft = 16;
constexpr int kPictureTop = 12;
constexpr int kPictureSize = 60;
constexpr int kPictureCornerRadius = 5;
constexpr int kTextLeft = 88;
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 18;
constexpr int kSubtitleTop = 38;
constexpr int kTitleFontSize = 16;
constexpr int kDetailFontSize = 12;

// A label of the app's font at `pixelSize` in `color`, on a clear background.
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color, const QString& objectName);

}  // namespace QVPickerStyle

// The rows' square pictures: aspect fill, clipped to rounded corners.
class QVRoundedImageView : public QWidget {
  Q_OBJECT
 public:
  QVRoundedImageView(int cornerRadius, QWidget* parent);
  platform::ui::ImageView* imageView() const { return imageView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int cornerRadius_;
  platform::ui::ImageView* imageView_;
};
