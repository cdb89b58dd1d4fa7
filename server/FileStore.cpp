/*
 * Keeps the stored objects as files below one folder and their records in the database's files
 * table. Keys are checked segment by segment before any path is made from them. Writes go to a
 * temporary file beside the target, flushed and then renamed over it. Reads are opened with
 * openat2, relative to a descriptor held on the folder, so the kernel keeps the lookup below it.
 * removeUnrecorded and recordedKeys together clear away files that no record names.
 */
#include "server/FileStore.h"

#include "server/Router.h"
#include "server/Security.h"
#include "server/ServiceSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace server {
namespace {

// A segment fails when it is empty, "." or "..", or when it holds any byte other than an ASCII
// letter, digit, '.', '_' or '-'; so "a b" and any non-ASCII byte are refused.
bool isValidSegment(const std::string& segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  for (const char c : segment) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// The store's folder, made when missing, held open as the base of every
// lookup below it.
int openFolder(const std::string& path) {
  // A failed mkpath is not reported here; the open below then fails, and open() refuses every key
  // while the held descriptor is negative.
  QDir().mkpath(QString::fromStdString(path));
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

FileStore::FileStore(std::string root) : root_(std::move(root)), rootFolder_(openFolder(root_)) {}

bool FileStore::isValidKey(const std::string& key) {
  // Keys longer than 256 bytes are refused before they are split.
  if (key.empty() || key.size() > 256) return false;
  for (const std::string& segment : splitPath(key)) {
    if (!isValidSegment(segment)) return false;
  }
  return true;
}

StoreResult FileStore::write(const std::string& key, const QByteArray& bytes) const {
  if (!isValidKey(key)) return {"not a valid key"};
  const std::string path = pathOf(key);
  if (!QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()))
    return {"cannot make the folder of " + key};
  // Written by hand rather than through a buffered file: a write the disk
  // cuts short must fail here, not be renamed into place with its end missing.
  std::string temporary = path + ".XXXXXX";
  // The temporary name is "path.XXXXXX" in the target's own folder, so the rename stays on one
  // filesystem and replaces the old file in one step.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return {std::strerror(errno)};
  int error = 0;
  // The loop retries on EINTR and moves on after a short write; a write of zero bytes is taken as
  // a full disk, so the loop cannot spin. An empty object skips the loop and is stored as an empty
  // file.
  for (qsizetype written = 0; written < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n > 0) written += n;
    if (n < 0 && errno != EINTR) error = errno;
    if (n == 0) error = ENOSPC;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // An error from close still counts, since it can report a write that failed late; only the first
  // error is kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return {};
  ::unlink(temporary.c_str());
  return {std::strerror(error)};
}

std::shared_ptr<const OpenFile> FileStore::open(const std::string& key) const {
  if (!isValidKey(key) || rootFolder_.fd() < 0) return nullptr;
  open_how how{};
  // Not blocking: a FIFO put in the store must not hold the caller.
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, rootFolder_.fd(), key.c_str(), &how, sizeof how);
  if (fd < 0) return nullptr;
  auto file = std::make_shared<const OpenFile>(static_cast<int>(fd));
  struct stat info {};
  // Devices, FIFOs and folders are refused by the S_ISREG check, and any file with a second hard
  // link by the link count.
  if (::fstat(file->fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return nullptr;
  return file;
}

int FileStore::removeUnrecorded(const std::set<std::string>& recordedKeys) const {
  const QString root = QString::fromStdString(root_);
  // System and Hidden also list dot-files and special files, so leftover temporary files are found
  // as well.
  QDirIterator entries(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  int removed = 0;
  while (entries.hasNext()) {
    const QString path = entries.next();
    // The key is the path relative to the store's folder: a root "/data" and a file
    // "/data/a/b.txt" give "a/b.txt", which is then looked up among the recorded keys.
    const std::string key = QDir(root).relativeFilePath(path).toStdString();
    if (recordedKeys.count(key) == 0 && QFile::remove(path)) ++removed;
  }
  return removed;
}

std::string FileStore::pathOf(const std::string& key) const { return root_ + "/" + key; }

void recordFile(SQLite::Database& db, const std::string& key, const std::string& bucket,
                const QByteArray& content, const std::string& uploader) {
  const std::string contentHash = sha256Hex(content.toStdString());
  // The name is what follows the last '/': "a/b.mp3" gives "b.mp3". A key without a '/' makes
  // rfind return npos, and npos + 1 wraps to 0, so the whole key is the name.
  const std::string name = key.substr(key.rfind('/') + 1);
  SQLite::Statement insert(
      db,
      "INSERT OR REPLACE INTO files (key, id, bucket, name, size, uploader, create_time) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, key);
  // The id is the first 24 hex digits of the SHA-256 of the key, a newline, and the content's own
  // SHA-256 hex.
  insert.bind(2, sha256Hex(key + "\n" + contentHash).substr(0, 24));
  insert.bind(3, bucket);
  insert.bind(4, name);
  insert.bind(5, static_cast<int64_t>(content.size()));
  // An empty uploader is stored as NULL, and findFile turns NULL back into an empty string.
  if (uploader.empty()) {
    insert.bind(6);
  } else {
    insert.bind(6, uploader);
  }
  // Each re-record sets create_time to the current time again.
  insert.bind(7, nowSeconds());
  insert.exec();
}

std::optional<FileRecord> findFile(SQLite::Database& db, const std::string& key) {
  SQLite::Statement row(db, "SELECT bucket, uploader FROM files WHERE key = ?");
  row.bind(1, key);
  // A key with no row gives nothing.
  if (!row.executeStep()) return std::nullopt;
  return FileRecord{key, row.getColumn(0).getString(),
                    row.getColumn(1).isNull() ? std::string() : row.getColumn(1).getString()};
}

std::set<std::string> recordedKeys(SQLite::Database& db) {
  std::set<std::string> keys;
  SQLite::Statement rows(db, "SELECT key FROM files");
  while (rows.executeStep()) keys.insert(rows.getColumn(0).getString());
  return keys;
}

}  // namespace server
