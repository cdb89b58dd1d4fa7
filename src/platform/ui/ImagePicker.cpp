/*
 * Holds the app-wide picker behind a mutex and creates a desktop picker on first use. The desktop
 * picker turns a file dialog's selection into a result, first passing it through a square crop
 * step when editing is asked for.
 */
#include "platform/ui/ImagePicker.h"

#include "platform/ui/ScreenController.h"
#include "platform/ui/SquareCropView.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>

#include <mutex>

namespace platform::ui {

namespace {

std::mutex sharedMutex;
std::shared_ptr<ImagePicker> sharedPicker;

QString pictureFilter() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  // One "*.ext" pattern for each format the image reader supports, joined by spaces inside the
  // label's parentheses.
  return QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::shared_ptr<ImagePicker> ImagePicker::shared() {
  std::lock_guard lock(sharedMutex);
  // After setShared(nullptr) the next call creates a fresh desktop picker.
  if (!sharedPicker) sharedPicker = std::make_shared<DesktopImagePicker>();
  return sharedPicker;
}

void ImagePicker::setShared(std::shared_ptr<ImagePicker> picker) {
  std::lock_guard lock(sharedMutex);
  sharedPicker = std::move(picker);
}

bool DesktopImagePicker::isSourceTypeAvailable(SourceType sourceType) const {
  return sourceType == SourceType::PhotoLibrary;
}

void DesktopImagePicker::pick(ScreenController& presenter, const Request& request, Completion completion) {
  if (!isSourceTypeAvailable(request.sourceType)) {
    // Reported at once, before any dialog exists.
    completion(std::nullopt);
    return;
  }
  auto* dialog =
      new QFileDialog(presenter.view()->window(), QStringLiteral("选择图片"),
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictureFilter());
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The dialog deletes itself on close, and the connections below, which use it as context, go
  // with it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // One report per dialog: a chosen file (through the square crop step when
  // editing is asked for), or a cancel.
  auto report = std::make_shared<Completion>(std::move(completion));
  // The crop step's parent window may close while the dialog is open, and this pointer then turns
  // null.
  QPointer<QWidget> window = presenter.view()->window();
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [report, window, editing = request.allowsEditing](const QString& path) {
                     const QImage picture(path);
                     // Taking the completion empties the shared slot, so whichever of selection or
                     // rejection comes first reports and the other finds nothing.
                     auto done = std::exchange(*report, {});
                     if (!done) return;
                     // A file that does not load as an image, or a crop with no window left to
                     // show over, reports a cancel.
                     if (picture.isNull() || (editing && window == nullptr)) {
                       done(std::nullopt);
                       return;
                     }
                     if (!editing) {
                       done(Result{picture, QImage()});
                       return;
                     }
                     new SquareCropView(
                         picture,
                         [done, picture](std::optional<QImage> square) {
                           if (!square) {
                             done(std::nullopt);
                             return;
                           }
                           done(Result{picture, *square});
                         },
                         window);
                   });
  QObject::connect(dialog, &QFileDialog::rejected, dialog, [report] {
    if (auto done = std::exchange(*report, {})) done(std::nullopt);
  });
  // open() shows the dialog window-modal and returns at once, and the report arrives later through
  // the signals.
  dialog->open();
}

}  // namespace platform::ui
