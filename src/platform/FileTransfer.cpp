/*
 * Runs one resumable HTTP GET into a partial file through the shared HttpClient and turns the
 * response into a FileTransferResult. transferToFile first trims the partial file to the offset it
 * continues from, then sends a ranged request with the validator as If-Range. It passes progress
 * on to the request's callback and sorts the answer into complete, stopped, refused or failed,
 * keeping the length and validator for the next resume. largestTransferFor gives the bound callers
 * pass as maxBytes.
 */
#include "platform/FileTransfer.h"

#include "platform/HttpClient.h"

#include <QFile>

#include <algorithm>

namespace platform {
namespace {

constexpr std::chrono::seconds kConnectTimeout{10};
// A transfer that stalls for half a minute has failed; it can be resumed.
constexpr std::chrono::seconds kStallTimeout{30};

// The whole file's length as the answer declares it; -1 when it does not.
qint64 declaredLength(const HttpResponse& response) {
  // A 206 carries the whole length after the slash of Content-Range: "bytes 100-199/500" gives
  // 500, while "*" or a missing header gives -1.
  if (response.statusCode == 206) {
    const auto range = response.header("Content-Range");
    const qsizetype slash = range ? range->indexOf('/') : -1;
    bool ok = false;
    const qint64 total = slash >= 0 ? range->mid(slash + 1).toLongLong(&ok) : -1;
    return ok ? total : -1;
  }
  bool ok = false;
  const qint64 length = response.header("Content-Length").value_or(QByteArray()).toLongLong(&ok);
  return ok ? length : -1;
}

}  // namespace

qint64 largestTransferFor(qint64 declaredBytes) {
  constexpr qint64 kMarginBytes = 1024 * 1024;
  // Example: 4 MiB declared allows 4 + 1 + 1 = 6 MiB; zero or less counts as undeclared and gets
  // the global cap.
  if (declaredBytes <= 0) return kLargestFileTransfer;
  return std::min(kLargestFileTransfer, declaredBytes + declaredBytes / 4 + kMarginBytes);
}

FileTransferResult transferToFile(const FileTransferRequest& request) {
  FileTransferResult result;
  QFile file(request.partialPath);
  // ReadWrite creates a missing file and leaves an existing one's bytes in place.
  if (!file.open(QIODevice::ReadWrite)) {
    result.error = Error{Error::Kind::FileError, QStringLiteral("cannot write %1").arg(request.partialPath)};
    return result;
  }
  // A non-positive offset, or one past the file's current size, starts over from 0.
  const qint64 offset = request.offset > 0 && file.size() >= request.offset ? request.offset : 0;
  // Only the bytes to continue from stay, whatever the answer.
  const bool cut = file.resize(offset);
  file.close();
  if (!cut) {
    result.error = Error{Error::Kind::FileError, QStringLiteral("cannot write %1").arg(request.partialPath)};
    return result;
  }

  HttpRequest transfer;
  transfer.url = request.url;
  transfer.bodyFile = request.partialPath;
  if (offset > 0) transfer.range = ByteRange{offset, request.validator};
  HttpOptions options;
  options.followRedirects = true;
  options.connectTimeout = kConnectTimeout;
  options.idleTimeout = kStallTimeout;
  options.maxBodyBytes = request.maxBytes;
  // stop is set by the progress callback and read by isCancelled, both called inside perform on
  // this thread; a false from request.progress thus ends the transfer as Cancelled.
  bool stop = false;
  if (request.progress) {
    options.downloadProgress = [&](qint64 inFile, qint64 fileLength) {
      // A length of 0 or less is passed on as -1, the unknown length the request's callback
      // expects.
      stop = !request.progress(inFile, fileLength > 0 ? fileLength : -1);
    };
    options.isCancelled = [&stop] { return stop; };
  }
  const HttpResponse response = HttpClient::shared().perform(transfer, options);

  result.statusCode = response.statusCode;
  // Measured on disk rather than from the body received, so it includes bytes kept from earlier
  // runs.
  result.bytesOnDisk = QFile(request.partialPath).size();
  result.stopped = response.error && response.error->kind == Error::Kind::Cancelled;
  result.refused = response.error && response.error->kind == Error::Kind::TooLarge;
  const bool fileAnswer = response.statusCode >= 200 && response.statusCode < 300;
  if (fileAnswer) {
    // Known also when the transfer stopped half-way, for the next resume.
    result.expected = declaredLength(response);
    result.validator =
        response.header("ETag").value_or(response.header("Last-Modified").value_or(QByteArray()));
  }
  // Without an answer the client's own error is passed on, its code taking whatever status was
  // received.
  if (!response.answered()) {
    result.error = response.error;
    result.error->code = response.statusCode;
  } else if (!fileAnswer) {
    // An error page never lands in the file.
    result.error = Error{Error::Kind::Refused, QStringLiteral("HTTP status %1").arg(response.statusCode),
                         response.statusCode};
  } else if (result.expected >= 0 && result.bytesOnDisk != result.expected) {
    // Example: declared 500 with 300 on disk fails as Transport, yet keeps expected and validator
    // so a later resume can ask from byte 300.
    result.error = Error{
        Error::Kind::Transport,
        QStringLiteral("the file ended after %1 of %2 bytes").arg(result.bytesOnDisk).arg(result.expected),
        response.statusCode};
  }
  return result;
}

}  // namespace platform
