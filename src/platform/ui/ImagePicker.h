#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

namespace platform::ui {

class ScreenController;

// The one image picker of the app: a picture from the photo library or the
// camera, optionally cropped square ("editing"). Every screen that lets the
// user pick a picture (the profile form, the song cover) goes through
// ImagePicker::shared(), which tests replace.
class ImagePicker {
 public:
  enum class SourceType { PhotoLibrary, Camera };
  enum class CameraDevice { Rear, Front };

  struct Request {
    SourceType sourceType = SourceType::PhotoLibrary;
    CameraDevice cameraDevice = CameraDevice::Rear;
    // Ask for a square crop of the picture as well.
    bool allowsEditing = false;
  };

  struct Result {
    QImage originalImage;
    // The square crop; null when editing was not asked for or gave nothing.
    QImage editedImage;
  };

  // A result, or nullopt when the user cancelled. Runs on the main thread.
  using Completion = std::function<void(std::optional<Result>)>;

  virtual ~ImagePicker() = default;

  virtual bool isSourceTypeAvailable(SourceType sourceType) const = 0;
  // Lets the user pick over `presenter`; a source that is not available
  // reports a cancel at once.
  virtual void pick(ScreenController& presenter, const Request& request, Completion completion) = 0;

  static std::shared_ptr<ImagePicker> shared();
  static void setShared(std::shared_ptr<ImagePicker> picker);
};

// The desktop's picker: a file dialog for pictures from the user's Pictures
// folder, then, when editing is asked for, a square crop step over the
// window where the user places the square. Desktops here have no camera.
class DesktopImagePicker final : public ImagePicker {
 public:
  bool isSourceTypeAvailable(SourceType sourceType) const override;
  void pick(ScreenController& presenter, const Request& request, Completion completion) override;
};

}  // namespace platform::ui
