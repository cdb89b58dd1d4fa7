#pragma once

#include <QString>

#include <memory>

class QVFileModel;

namespace platform::ui {
class Button;
class ImageView;
}  // namespace platform::ui

// Remote pictures into views, through the shared image loader, with the
// "global_placeholder" picture until they arrive (and for good when there is
// nothing to load).

// `urlString` is escaped for a URL first (reserved characters kept).
void qv_setImageWithURLString(platform::ui::ImageView* view, const QString& urlString);
// The thumbnail of `file` for the view's current size.
void qv_setImageWithFile(platform::ui::ImageView* view, const std::shared_ptr<QVFileModel>& file);

// The same for a button's background, normal and highlighted.
void qv_setBackgroundImageWithURLString(platform::ui::Button* button, const QString& urlString);
void qv_setBackgroundImageWithFile(platform::ui::Button* button, const std::shared_ptr<QVFileModel>& file);
