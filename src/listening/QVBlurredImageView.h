#pragma once

#include "platform/ui/ImageView.h"

#include <memory>

class QVFileModel;

// A picture shown blurred behind a header. The blurred copy is made once per
// picture, on a worker thread; the view shows the plain placeholder until it
// is ready.
class QVBlurredImageView : public platform::ui::ImageView {
  Q_OBJECT
 public:
  explicit QVBlurredImageView(QWidget* parent = nullptr);

  void setImageWithFile(const std::shared_ptr<QVFileModel>& file);

  // A soft copy of `image` (any thread).
  static QImage blurred(const QImage& image);

 private:
  void showBlurred(const QString& url, const QPixmap& picture);

  QString wantedUrl_;
};
