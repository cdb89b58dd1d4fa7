#include "platform/ui/ImagePicker.h"

#include "platform/ui/ScreenController.h"

#include <QFileDialog>
#include <QImageReader>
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
  return QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::shared_ptr<ImagePicker> ImagePicker::shared() {
  std::lock_guard lock(sharedMutex);
  if (!sharedPicker) sharedPicker = std::make_shared<DesktopImagePicker>();
  return sharedPicker;
}

void ImagePicker::setShared(std::shared_ptr<ImagePicker> picker) {
  std::lock_guard lock(sharedMutex);
  sharedPicker = std::move(picker);
}

QImage ImagePicker::squareCrop(const QImage& image) {
  if (image.isNull()) return {};
  const int side = std::min(image.width(), image.height());
  return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

bool DesktopImagePicker::isSourceTypeAvailable(SourceType sourceType) const {
  return sourceType == SourceType::PhotoLibrary;
}

void DesktopImagePicker::pick(ScreenController& presenter, const Request& request, Completion completion) {
  if (!isSourceTypeAvailable(request.sourceType)) {
    completion(std::nullopt);
    return;
  }
  auto* dialog =
      new QFileDialog(presenter.view()->window(), QStringLiteral("选择图片"),
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictureFilter());
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // One report per dialog: a chosen file, or a cancel.
  auto report = std::make_shared<Completion>(std::move(completion));
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [report, editing = request.allowsEditing](const QString& path) {
                     const QImage picture(path);
                     auto done = std::exchange(*report, {});
                     if (!done) return;
                     if (picture.isNull()) {
                       done(std::nullopt);
                       return;
                     }
                     done(Result{picture, editing ? squareCrop(picture) : QImage()});
                   });
  QObject::connect(dialog, &QFileDialog::rejected, dialog, [report] {
    if (auto done = std::exchange(*report, {})) done(std::nullopt);
  });
  dialog->open();
}

}  // namespace platform::ui
