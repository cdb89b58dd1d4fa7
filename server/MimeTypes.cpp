#include "server/MimeTypes.h"

#include <QMimeDatabase>

#include <unistd.h>

namespace server {
namespace {

constexpr qsizetype kSniffedBytes = 16 * 1024;

QMimeType typeOfData(std::string_view data) {
  return QMimeDatabase().mimeTypeForData(
      QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
}

// Browsers and players know the name without "x-" best (audio/wav rather
// than audio/x-wav), where the database knows it as an alias.
QString webName(const QMimeType& type) {
  QString plain = type.name();
  plain.replace(QLatin1String("/x-"), QLatin1String("/"));
  return type.aliases().contains(plain) ? plain : type.name();
}

}  // namespace

std::string contentTypeOf(const std::string& key, int fd) {
  const QString name = QString::fromStdString(key);
  // As much of the start as the database's content rules look at.
  QByteArray head(kSniffedBytes, Qt::Uninitialized);
  const ssize_t read = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
  QMimeDatabase database;
  // An unreadable file is named by its key alone.
  const QMimeType type = read >= 0 ? database.mimeTypeForFileNameAndData(name, head.left(read))
                                   : database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  std::string contentType = webName(type).toStdString();
  if (type.inherits(QStringLiteral("text/plain"))) contentType += "; charset=utf-8";
  return contentType;
}

bool isPictureContent(std::string_view data) {
  const QMimeType type = typeOfData(data);
  return type.inherits(QStringLiteral("image/jpeg")) || type.inherits(QStringLiteral("image/png"));
}

bool isSongContent(std::string_view data) {
  const QMimeType type = typeOfData(data);
  return type.inherits(QStringLiteral("audio/mp4")) || type.inherits(QStringLiteral("video/mp4"));
}

}  // namespace server
