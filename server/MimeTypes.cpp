#include "server/MimeTypes.h"

#include <QFile>
#include <QMimeDatabase>

namespace server {
namespace {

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

std::string contentTypeOf(const std::string& key, const std::string& path) {
  const QString name = QString::fromStdString(key);
  QFile file(QString::fromStdString(path));
  QMimeDatabase database;
  // An unreadable file is named by its key alone.
  const QMimeType type = file.open(QIODevice::ReadOnly)
                             ? database.mimeTypeForFileNameAndData(name, &file)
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
