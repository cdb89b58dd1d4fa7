#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// The longest file a transfer takes: voice libraries, notes files and
// backing tracks are far smaller, and a host that declares no length (or
// a false one) must not fill the disk.
inline constexpr qint64 kLargestFileTransfer = 512LL * 1024 * 1024;

// The longest a file whose model declares it `declaredBytes` long may come:
// that and a margin (a quarter and 1 MiB, for a host whose record lags its
// copy), within kLargestFileTransfer; the latter alone when nothing is
// declared.
qint64 largestTransferFor(qint64 declaredBytes);

// One HTTP GET written to a partial file, continuing what the file already
// holds with a Range request. Synchronous: for worker threads.
struct FileTransferRequest {
  QString url;
  QString partialPath;
  // Bytes of the partial file to keep and continue from; 0 starts over.
  qint64 offset = 0;
  // The ETag or Last-Modified of the file the kept bytes came from, sent as
  // If-Range so that a changed file is sent whole; empty sends a plain Range.
  QByteArray validator;
  // Bytes on disk so far and the whole file's length (-1 while unknown);
  // answering false stops the transfer, keeping what was written.
  std::function<bool(qint64 received, qint64 expected)> progress;
  // The file is refused when it grows past this.
  qint64 maxBytes = kLargestFileTransfer;
};

struct FileTransferResult {
  long statusCode = 0;
  // Set when the transfer did not end with the whole file: the transfer's
  // failure, Refused for an answer other than 2xx, Transport for one that
  // ended short of its length, FileError when the file cannot be written.
  std::optional<Error> error;
  bool stopped = false;  // ended by `progress` answering false
  // The answer ran past the length it declared or past maxBytes: what it
  // left in the file is of no use.
  bool refused = false;
  qint64 bytesOnDisk = 0;
  qint64 expected = -1;  // the whole file's length, -1 when the server did not tell
  QByteArray validator;  // ETag, else Last-Modified, of what was received

  bool complete() const { return !error.has_value(); }
};

// Runs the transfer. Any answer other than 2xx writes nothing (an error
// page never lands in the file); a server that ignores the range makes the
// file start over; an answer that ends short of its length is an error, one
// that goes on past it is stopped there and refused.
FileTransferResult transferToFile(const FileTransferRequest& request);

}  // namespace platform
