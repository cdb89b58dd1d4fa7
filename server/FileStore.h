#pragma once

#include <QByteArray>

#include <optional>
#include <string>

namespace SQLite {
class Database;
}

namespace server {

// The stored objects on disk, one file per key below the store's folder.
// Keys are "/"-separated segments of letters, digits, ".", "_" and "-", with
// no empty, "." or ".." segment, so a key can never leave the folder.
class FileStore {
 public:
  explicit FileStore(std::string root);

  static bool isValidKey(const std::string& key);
  // Writes the whole object atomically (a temporary file, flushed and renamed
  // over the old one), so a crash leaves the old object or the new one.
  bool write(const std::string& key, const QByteArray& bytes) const;
  bool exists(const std::string& key) const;
  // The file's path; the key must be valid.
  std::string pathOf(const std::string& key) const;

 private:
  std::string root_;
};

// A stored object as the database knows it.
struct FileRecord {
  std::string key;
  std::string bucket;
  std::string uploader;  // empty for seeded objects
};

// Records an object, replacing an earlier record of the key. Its "_id" is
// made from the key and the content, so changed content gets a new "_id"
// (clients keep downloads by it) and the same content keeps its own; its name
// is the key's last segment.
void recordFile(SQLite::Database& db, const std::string& key, const std::string& bucket,
                const QByteArray& content, const std::string& uploader);
std::optional<FileRecord> findFile(SQLite::Database& db, const std::string& key);

}  // namespace server
