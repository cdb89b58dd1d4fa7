#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::ui {

// Downloaded image files in a folder, each named by the SHA-256 of its URL.
// Safe to use from any thread (each write replaces a file atomically).
class ImageDiskCache {
 public:
  // The images folder under the XDG cache folder.
  static QString defaultFolder();

  explicit ImageDiskCache(QString folder);

  QString pathFor(const QString& url) const;
  std::optional<QByteArray> read(const QString& url) const;
  bool write(const QString& url, const QByteArray& data) const;

 private:
  QString folder_;
};

}  // namespace platform::ui
