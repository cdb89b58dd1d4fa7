#include "platform/FileTransfer.h"

#include "platform/CurlSupport.h"

#include <QFile>
#include <QRegularExpression>

namespace platform {
namespace {

// What one transfer keeps while curl runs it.
struct Transfer {
  const FileTransferRequest& request;
  QFile file;
  CURL* handle = nullptr;
  qint64 offset = 0;
  bool started = false;  // the body's first bytes have been judged
  FileTransferResult result;
  QByteArray etag;
  QByteArray lastModified;
  qint64 rangeStart = -1;
  qint64 rangeTotal = -1;
  qint64 contentLength = -1;
  QString refusal;

  explicit Transfer(const FileTransferRequest& r) : request(r), file(r.partialPath) {}
};

QByteArray headerValue(const QByteArray& line, const char* name) {
  const int colon = line.indexOf(':');
  if (colon < 0 || line.left(colon).trimmed().toLower() != name) return {};
  return line.mid(colon + 1).trimmed();
}

size_t onHeader(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  const QByteArray line(data, static_cast<qsizetype>(size * count));
  if (line.startsWith("HTTP/")) {
    // A new answer (after a redirect): forget the previous one's headers.
    transfer.etag.clear();
    transfer.lastModified.clear();
    transfer.rangeStart = transfer.rangeTotal = transfer.contentLength = -1;
  } else if (auto value = headerValue(line, "etag"); !value.isEmpty()) {
    transfer.etag = value;
  } else if (auto value = headerValue(line, "last-modified"); !value.isEmpty()) {
    transfer.lastModified = value;
  } else if (auto value = headerValue(line, "content-length"); !value.isEmpty()) {
    transfer.contentLength = value.toLongLong();
  } else if (auto value = headerValue(line, "content-range"); !value.isEmpty()) {
    static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-\\d+/(\\d+|\\*)$"));
    const auto match = range.match(QString::fromLatin1(value));
    if (match.hasMatch()) {
      transfer.rangeStart = match.captured(1).toLongLong();
      transfer.rangeTotal = match.captured(2) == QLatin1String("*") ? -1 : match.captured(2).toLongLong();
    }
  }
  return size * count;
}

// Judges the answer once its body starts: false refuses it.
bool acceptBody(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.result.statusCode = status;
  if (status < 200 || status > 299) {
    transfer.refusal = QStringLiteral("HTTP status %1").arg(status);
    return false;
  }
  if (status == 206 && transfer.rangeStart != transfer.offset) {
    transfer.refusal = QStringLiteral("the server sent another range than asked for");
    transfer.offset = 0;  // what is kept can no longer be trusted
    transfer.file.resize(0);
    return false;
  }
  if (status != 206 && transfer.offset > 0) {
    // The range was ignored or the file has changed: it comes whole.
    transfer.offset = 0;
    transfer.file.resize(0);
    transfer.file.seek(0);
  }
  transfer.result.expected =
      status == 206 ? transfer.rangeTotal : (transfer.contentLength >= 0 ? transfer.contentLength : -1);
  transfer.result.validator = !transfer.etag.isEmpty() ? transfer.etag : transfer.lastModified;
  return true;
}

size_t onBody(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  if (!transfer.started) {
    transfer.started = true;
    if (!acceptBody(transfer)) return 0;
  }
  const auto length = static_cast<qint64>(size * count);
  return transfer.file.write(data, length) == length ? size * count : 0;
}

int onProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(target);
  if (!transfer.request.progress) return 0;
  if (transfer.request.progress(transfer.file.size(), transfer.result.expected)) return 0;
  transfer.result.stopped = true;
  return 1;
}

}  // namespace

FileTransferResult transferToFile(const FileTransferRequest& request) {
  Transfer transfer(request);
  auto& result = transfer.result;
  if (!transfer.file.open(QIODevice::ReadWrite)) {
    result.error = QStringLiteral("cannot write %1").arg(request.partialPath);
    return result;
  }
  transfer.offset = request.offset > 0 && transfer.file.size() >= request.offset ? request.offset : 0;
  transfer.file.resize(transfer.offset);
  transfer.file.seek(transfer.offset);

  curl::EasyHandle handle = curl::newEasyHandle();
  if (!handle) {
    result.error = QStringLiteral("cannot start a transfer");
    return result;
  }
  transfer.handle = handle.get();
  const QByteArray address = request.url.toUtf8();
  const QByteArray range = QByteArray::number(transfer.offset) + '-';
  curl::HeaderList headers;
  if (transfer.offset > 0 && !request.validator.isEmpty()) {
    headers.reset(curl_slist_append(nullptr, ("If-Range: " + request.validator).constData()));
  }
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  // A transfer that stalls for half a minute has failed; it can be resumed.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  if (transfer.offset > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(curl);
  transfer.file.flush();
  result.bytesOnDisk = transfer.file.size();
  // An answer without body still has its status judged.
  if (!transfer.started && code == CURLE_OK) acceptBody(transfer);
  if (!transfer.refusal.isEmpty()) {
    result.error = transfer.refusal;
  } else if (code != CURLE_OK) {
    result.error = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
  } else if (result.expected >= 0 && result.bytesOnDisk != result.expected) {
    result.error =
        QStringLiteral("the file ended after %1 of %2 bytes").arg(result.bytesOnDisk).arg(result.expected);
  }
  return result;
}

}  // namespace platform
