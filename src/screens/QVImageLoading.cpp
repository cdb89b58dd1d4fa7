/*
 * Hands views and buttons to the shared image loader with a URL and the bundled placeholder. The
 * URL comes either from escaping a string or from the helper that builds a file's image URL for a
 * size.
 */
#include "screens/QVImageLoading.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImages.h"
#include "services/QVQiniuImageUrlHelper.h"

namespace {
// Looked up again through QVImages on each call.
QPixmap placeholder() { return QVImages::named(QStringLiteral("global_placeholder")); }
}  // namespace

void qv_setImageWithURLString(platform::ui::ImageView* view, const QString& urlString) {
  platform::ui::ImageLoader::shared().setImage(view, QVQiniuImageUrlHelper::escapedForUrl(urlString),
                                               placeholder());
}

void qv_setImageWithFile(platform::ui::ImageView* view, const std::shared_ptr<QVFileModel>& file) {
  // The view's size at call time picks the URL, so lay the view out first.
  platform::ui::ImageLoader::shared().setImage(view, QVQiniuImageUrlHelper::urlOfImage(file, view->size()),
                                               placeholder());
}

void qv_setBackgroundImageWithURLString(platform::ui::Button* button, const QString& urlString) {
  platform::ui::ImageLoader::shared().setBackgroundImage(
      button, QVQiniuImageUrlHelper::escapedForUrl(urlString), placeholder());
}

void qv_setBackgroundImageWithFile(platform::ui::Button* button, const std::shared_ptr<QVFileModel>& file) {
  platform::ui::ImageLoader::shared().setBackgroundImage(
      button, QVQiniuImageUrlHelper::urlOfImage(file, button->size()), placeholder());
}
