#include "server/FileStore.h"

#include "server/Router.h"
#include "server/Security.h"
#include "server/ServiceSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <SQLiteCpp/SQLiteCpp.h>

namespace server {
namespace {

bool isValidSegment(const std::string& segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  for (const char c : segment) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

FileStore::FileStore(std::string root) : root_(std::move(root)) {
  QDir().mkpath(QString::fromStdString(root_));
}

bool FileStore::isValidKey(const std::string& key) {
  if (key.empty() || key.size() > 256) return false;
  for (const std::string& segment : splitPath(key)) {
    if (!isValidSegment(segment)) return false;
  }
  return true;
}

bool FileStore::write(const std::string& key, const QByteArray& bytes) const {
  if (!isValidKey(key)) return false;
  const QString path = QString::fromStdString(pathOf(key));
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool FileStore::exists(const std::string& key) const {
  return isValidKey(key) && QFileInfo(QString::fromStdString(pathOf(key))).isFile();
}

std::string FileStore::pathOf(const std::string& key) const { return root_ + "/" + key; }

void recordFile(SQLite::Database& db, const std::string& key, const std::string& bucket,
                const QByteArray& content, const std::string& uploader) {
  const std::string contentHash = sha256Hex(content.toStdString());
  const std::string name = key.substr(key.rfind('/') + 1);
  SQLite::Statement insert(
      db,
      "INSERT OR REPLACE INTO files (key, id, bucket, name, size, uploader, create_time) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, key);
  insert.bind(2, sha256Hex(key + "\n" + contentHash).substr(0, 24));
  insert.bind(3, bucket);
  insert.bind(4, name);
  insert.bind(5, static_cast<int64_t>(content.size()));
  if (uploader.empty()) {
    insert.bind(6);
  } else {
    insert.bind(6, uploader);
  }
  insert.bind(7, nowSeconds());
  insert.exec();
}

std::optional<FileRecord> findFile(SQLite::Database& db, const std::string& key) {
  SQLite::Statement row(db, "SELECT bucket, uploader FROM files WHERE key = ?");
  row.bind(1, key);
  if (!row.executeStep()) return std::nullopt;
  return FileRecord{key, row.getColumn(0).getString(),
                    row.getColumn(1).isNull() ? std::string() : row.getColumn(1).getString()};
}

}  // namespace server
