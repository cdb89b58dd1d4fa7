/*
 * Maps each URL to a file in one folder. The file is named by the hex SHA-256 of the URL's UTF-8
 * bytes, so equal URLs share one file.
 */
#include "platform/ui/ImageDiskCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::ui {

QString ImageDiskCache::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
}

ImageDiskCache::ImageDiskCache(QString folder) : folder_(std::move(folder)) {}

QString ImageDiskCache::pathFor(const QString& url) const {
  const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
  return folder_ + "/" + QString::fromLatin1(hash);
}

std::optional<QByteArray> ImageDiskCache::read(const QString& url) const {
  QFile file(pathFor(url));
  // A missing or unreadable file reads as nullopt.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

bool ImageDiskCache::write(const QString& url, const QByteArray& data) const {
  if (!QDir().mkpath(folder_)) return false;
  QSaveFile file(pathFor(url));
  // A short write or a failed commit returns false, and an uncommitted QSaveFile leaves any
  // earlier file in place.
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

}  // namespace platform::ui
