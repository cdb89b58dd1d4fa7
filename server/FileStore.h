#pragma once

#include "server/OpenFile.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace SQLite {
class Database;
}

namespace server {

// Whether an object was stored, and why not.
struct StoreResult {
  std::string failure;  // empty when stored
  explicit operator bool() const { return failure.empty(); }
};

// The stored objects on disk, one file per key below the store's folder.
// Keys are "/"-separated segments of letters, digits, ".", "_" and "-", with
// no empty, "." or ".." segment, so a key can never leave the folder.
class FileStore {
 public:
  explicit FileStore(std::string root);

  static bool isValidKey(const std::string& key);
  // Writes the whole object atomically (a temporary file, flushed and renamed
  // over the old one), so a crash leaves the old object or the new one.
  // True when stored; else its failure says why (a full disk, say).
  StoreResult write(const std::string& key, const QByteArray& bytes) const;
  // The plain file the key names, opened for reading; nothing unless it is
  // reached without a symbolic link and without leaving the folder (the
  // kernel refuses both while it opens, so nothing can be swapped in
  // between a check and the open), and unless it has no other link (the
  // store never makes one; a hard link could be to any file of the
  // service's, its key included).
  std::shared_ptr<const OpenFile> open(const std::string& key) const;
  // Removes the files no record names (an object written just before a
  // crash, before its record was committed; a temporary file); how many.
  int removeUnrecorded(const std::set<std::string>& recordedKeys) const;
  // The file's path; the key must be valid.
  std::string pathOf(const std::string& key) const;

 private:
  std::string root_;
  OpenFile rootFolder_;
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
std::set<std::string> recordedKeys(SQLite::Database& db);

}  // namespace server
