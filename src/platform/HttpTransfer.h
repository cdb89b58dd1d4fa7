#pragma once

// Part of the HTTP client's inside: libcurl's types appear only in these
// files, never in the headers the rest of the app includes.

#include "platform/CurlHandles.h"
#include "platform/HttpTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <optional>

namespace platform::http {

bool sameName(QByteArrayView a, QByteArrayView b);
// The encodings the request's "Accept-Encoding" header asks for, if any.
std::optional<QByteArray> acceptedEncoding(const HttpRequest& request);
HttpResponse failedResponse(Error::Kind kind, const QString& message);

// The state one transfer's callbacks share. curl calls them from C, so none
// may throw: each catches everything and ends the transfer instead.
class Transfer {
 public:
  Transfer(CURL* handle, const HttpRequest& request, const HttpOptions& options)
      : handle_(handle), request_(request), options_(options) {}

  HttpResponse& response() { return response_; }

  size_t receiveBody(const char* data, size_t length) {
    if (!sinkChosen_) chooseSink();
    const qint64 received = written_ + static_cast<qint64>(length);
    if (received > options_.maxBodyBytes - response_.resumedFrom) return refuse(Error::Kind::TooLarge);
    if (declaredFileLength_ > 0 && received > declaredFileLength_ - response_.resumedFrom) {
      return refuse(Error::Kind::TooLarge,
                    QStringLiteral("answer longer than the %1 bytes it declared").arg(declaredFileLength_));
    }
    if (file_.isOpen()) {
      if (file_.write(data, static_cast<qint64>(length)) != static_cast<qint64>(length)) {
        return refuse(Error::Kind::FileError, file_.errorString());
      }
    } else {
      response_.body.append(data, static_cast<qsizetype>(length));
    }
    written_ = received;
    return length;
  }

  void receiveHeader(const char* data, size_t length) {
    const QByteArrayView line(data, static_cast<qsizetype>(length));
    // A new status line starts the next answer (after a redirect or a
    // "100 Continue"): only the last answer's headers count.
    if (line.startsWith("HTTP/")) {
      response_.headers.clear();
      return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return;
    response_.headers.emplace_back(line.first(colon).trimmed().toByteArray(),
                                   line.sliced(colon + 1).trimmed().toByteArray());
  }

  bool keepGoing(qint64 downloadTotal, qint64 downloaded, qint64 uploadTotal, qint64 uploaded) {
    if (options_.uploadProgress && uploadTotal > 0 && uploaded != lastUploaded_) {
      lastUploaded_ = uploaded;
      options_.uploadProgress(uploaded, uploadTotal);
    }
    if (options_.downloadProgress && downloaded != lastDownloaded_) {
      lastDownloaded_ = downloaded;
      if (!request_.bodyFile.isEmpty()) {
        // Before a body arrives the file holds what is kept of it.
        const qint64 kept = request_.range ? request_.range->offset : 0;
        options_.downloadProgress(file_.isOpen() ? response_.resumedFrom + downloaded : kept, fileLength_);
      } else {
        options_.downloadProgress(downloaded, downloadTotal);
      }
    }
    if (options_.isCancelled && options_.isCancelled()) {
      failure_ = Error{Error::Kind::Cancelled, QStringLiteral("cancelled")};
      return false;
    }
    return true;
  }

  // An exception in a callback: the transfer ends and says why.
  void noteException(const char* what) {
    failure_ =
        Error{Error::Kind::Transport, QStringLiteral("callback failed: %1").arg(QString::fromUtf8(what))};
  }

  // After curl_easy_perform: settles the answer or the error.
  void finish(CURLcode code, const char* errorText) {
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response_.statusCode);
    if (code == CURLE_OK) {
      // An empty 2xx body still makes (or empties) the body file.
      if (!sinkChosen_) chooseSink();
      if (failure_) code = CURLE_WRITE_ERROR;
    }
    if (code == CURLE_OK) return;
    response_.body.clear();
    response_.error = failure_ ? *failure_ : errorFor(code, errorText);
  }

 private:
  static Error errorFor(CURLcode code, const char* errorText) {
    const QString text = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    switch (code) {
      case CURLE_UNSUPPORTED_PROTOCOL:
        return {Error::Kind::UnsupportedScheme, text};
      case CURLE_URL_MALFORMAT:
      case CURLE_BAD_FUNCTION_ARGUMENT:
        return {Error::Kind::InvalidRequest, text};
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_CONNECT:
        return {Error::Kind::CannotConnect, text};
      case CURLE_OPERATION_TIMEDOUT:
        return {Error::Kind::TimedOut, text};
      case CURLE_FILESIZE_EXCEEDED:
        return {Error::Kind::TooLarge, text};
      case CURLE_READ_ERROR:
        return {Error::Kind::FileError, text};
      case CURLE_ABORTED_BY_CALLBACK:
        return {Error::Kind::Cancelled, text};
      default:
        return {Error::Kind::Transport, text};
    }
  }

  // The body of a 2xx answer goes to the body file when there is one; a
  // partial answer continues the file at the range offset.
  void chooseSink() {
    sinkChosen_ = true;
    if (request_.bodyFile.isEmpty()) return;
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) return;
    const bool resumed = status == 206 && request_.range && request_.range->offset > 0;
    const std::optional<ContentRange> range = status == 206 ? contentRange() : std::nullopt;
    const bool rangeAsAsked = !resumed || (range && range->first == request_.range->offset);
    file_.setFileName(request_.bodyFile);
    if (!file_.open(resumed && rangeAsAsked ? QIODevice::ReadWrite
                                            : QIODevice::WriteOnly | QIODevice::Truncate) ||
        (resumed && rangeAsAsked &&
         !(file_.resize(request_.range->offset) && file_.seek(request_.range->offset)))) {
      failure_ = Error{Error::Kind::FileError, file_.errorString()};
      file_.close();
      return;
    }
    if (!rangeAsAsked) {
      // What the file held can no longer be trusted to fit what follows.
      failure_ =
          Error{Error::Kind::Transport, QStringLiteral("the server sent another range than asked for")};
      file_.close();
      return;
    }
    response_.resumedFrom = resumed ? request_.range->offset : 0;
    if (range) {
      fileLength_ = range->total;
    } else if (const auto length = response_.header("Content-Length")) {
      fileLength_ = length->toLongLong();
    }
    // A body that is not decoded is the file itself: it ends where the answer
    // said, whatever else the host sends (a chunked body beside a length).
    declaredFileLength_ = acceptedEncoding(request_) ? 0 : fileLength_;
  }

  struct ContentRange {
    qint64 first = 0;
    qint64 total = 0;  // 0 when the server gives "*"
  };

  // "bytes FIRST-LAST/TOTAL"
  std::optional<ContentRange> contentRange() const {
    const auto value = response_.header("Content-Range");
    if (!value || !value->startsWith("bytes ")) return std::nullopt;
    const QByteArray spec = value->mid(6);
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash) return std::nullopt;
    bool firstOk = false;
    const qint64 first = spec.left(dash).toLongLong(&firstOk);
    if (!firstOk) return std::nullopt;
    bool totalOk = false;
    const qint64 total = spec.mid(slash + 1).toLongLong(&totalOk);
    return ContentRange{first, totalOk ? total : 0};
  }

  size_t refuse(Error::Kind kind, const QString& message = {}) {
    if (!failure_) {
      failure_ = Error{kind, message.isEmpty()
                                 ? QStringLiteral("answer larger than %1 bytes").arg(options_.maxBodyBytes)
                                 : message};
    }
    return 0;  // any other count than the one given ends the transfer
  }

  CURL* handle_;
  const HttpRequest& request_;
  const HttpOptions& options_;
  HttpResponse response_;
  std::optional<Error> failure_;
  bool sinkChosen_ = false;
  QFile file_;
  qint64 written_ = 0;
  qint64 fileLength_ = 0;
  qint64 declaredFileLength_ = 0;  // 0 when it does not bound the body
  qint64 lastUploaded_ = -1;
  qint64 lastDownloaded_ = -1;
};

// A handle with what every transfer shares: the protocols allowed, the
// redirect bound and the callbacks that feed a Transfer.
EasyHandle newPreparedHandle();

}  // namespace platform::http
