#include "platform/HttpClient.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <exception>
#include <mutex>

namespace platform {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

constexpr long kMaxRedirects = 5;
constexpr const char* kAllowedProtocols = "http,https";

EasyHandle newEasyHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return EasyHandle(curl_easy_init());
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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
    if (received > options_.maxBodyBytes - response_.resumedFrom) return refuse(HttpError::Kind::TooLarge);
    if (file_.isOpen()) {
      if (file_.write(data, static_cast<qint64>(length)) != static_cast<qint64>(length)) {
        return refuse(HttpError::Kind::FileError, file_.errorString());
      }
    } else {
      response_.body.append(data, static_cast<qsizetype>(length));
    }
    written_ = received;
    return length;
  }

  void receiveHeader(const char* data, size_t length) {
    QByteArray line(data, static_cast<qsizetype>(length));
    // A new status line starts the next answer (after a redirect or a
    // "100 Continue"): only the last answer's headers count.
    if (line.startsWith("HTTP/")) {
      response_.headers.clear();
      return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return;
    response_.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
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
      failure_ = HttpError{HttpError::Kind::Cancelled, QStringLiteral("cancelled")};
      return false;
    }
    return true;
  }

  // An exception in a callback: the transfer ends and says why.
  void noteException(const char* what) {
    failure_ = HttpError{HttpError::Kind::Transport,
                         QStringLiteral("callback failed: %1").arg(QString::fromUtf8(what))};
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
  static HttpError errorFor(CURLcode code, const char* errorText) {
    const QString text = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    switch (code) {
      case CURLE_UNSUPPORTED_PROTOCOL:
        return {HttpError::Kind::UnsupportedScheme, text};
      case CURLE_URL_MALFORMAT:
      case CURLE_BAD_FUNCTION_ARGUMENT:
        return {HttpError::Kind::InvalidRequest, text};
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_COULDNT_CONNECT:
        return {HttpError::Kind::CannotConnect, text};
      case CURLE_OPERATION_TIMEDOUT:
        return {HttpError::Kind::TimedOut, text};
      case CURLE_FILESIZE_EXCEEDED:
        return {HttpError::Kind::TooLarge, text};
      case CURLE_READ_ERROR:
        return {HttpError::Kind::FileError, text};
      case CURLE_ABORTED_BY_CALLBACK:
        return {HttpError::Kind::Cancelled, text};
      default:
        return {HttpError::Kind::Transport, text};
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
      failure_ = HttpError{HttpError::Kind::FileError, file_.errorString()};
      file_.close();
      return;
    }
    if (!rangeAsAsked) {
      // What the file held can no longer be trusted to fit what follows.
      failure_ = HttpError{HttpError::Kind::Transport,
                           QStringLiteral("the server sent another range than asked for")};
      file_.close();
      return;
    }
    response_.resumedFrom = resumed ? request_.range->offset : 0;
    if (range) {
      fileLength_ = range->total;
    } else if (const auto length = response_.header("Content-Length")) {
      fileLength_ = length->toLongLong();
    }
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

  size_t refuse(HttpError::Kind kind, const QString& message = {}) {
    if (!failure_) {
      failure_ = HttpError{
          kind, message.isEmpty() ? QStringLiteral("answer larger than %1 bytes").arg(options_.maxBodyBytes)
                                  : message};
    }
    return 0;  // any other count than the one given ends the transfer
  }

  CURL* handle_;
  const HttpRequest& request_;
  const HttpOptions& options_;
  HttpResponse response_;
  std::optional<HttpError> failure_;
  bool sinkChosen_ = false;
  QFile file_;
  qint64 written_ = 0;
  qint64 fileLength_ = 0;
  qint64 lastUploaded_ = -1;
  qint64 lastDownloaded_ = -1;
};

size_t onBody(char* data, size_t size, size_t count, void* transfer) noexcept {
  auto* self = static_cast<Transfer*>(transfer);
  try {
    return self->receiveBody(data, size * count);
  } catch (const std::exception& error) {
    self->noteException(error.what());
  } catch (...) {
    self->noteException("unknown exception");
  }
  return 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* transfer) noexcept {
  try {
    static_cast<Transfer*>(transfer)->receiveHeader(data, size * count);
    return size * count;
  } catch (const std::exception& error) {
    static_cast<Transfer*>(transfer)->noteException(error.what());
  } catch (...) {
    static_cast<Transfer*>(transfer)->noteException("unknown exception");
  }
  return 0;
}

int onProgress(void* transfer, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
               curl_off_t uploaded) noexcept {
  try {
    return static_cast<Transfer*>(transfer)->keepGoing(downloadTotal, downloaded, uploadTotal, uploaded) ? 0
                                                                                                         : 1;
  } catch (const std::exception& error) {
    static_cast<Transfer*>(transfer)->noteException(error.what());
  } catch (...) {
    static_cast<Transfer*>(transfer)->noteException("unknown exception");
  }
  return 1;
}

HeaderList headerList(const HttpRequest& request) {
  HeaderList list;
  const auto add = [&list](const QByteArray& line) {
    if (curl_slist* grown = curl_slist_append(list.get(), line.constData())) {
      (void)list.release();
      list.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) {
    if (!sameName(name, "Accept-Encoding")) add(name + ": " + value);
  }
  if (request.range && !request.range->validator.isEmpty()) add("If-Range: " + request.range->validator);
  // curl would add "Expect: 100-continue" to larger bodies and wait for it.
  add("Expect:");
  return list;
}

std::optional<QByteArray> acceptedEncoding(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (sameName(name, "Accept-Encoding")) return value;
  }
  return std::nullopt;
}

// Builds the multipart body; nullopt names the file that cannot be read.
std::optional<QString> addForm(CURL* handle, curl_mime* form, const std::vector<FormField>& fields) {
  for (const FormField& field : fields) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, field.name.toUtf8().constData());
    if (!field.filePath.isEmpty()) {
      if (!QFileInfo(field.filePath).isReadable())
        return QStringLiteral("cannot read %1").arg(field.filePath);
      curl_mime_filedata(part, QFile::encodeName(field.filePath).constData());
    } else {
      curl_mime_data(part, field.value.constData(), static_cast<size_t>(field.value.size()));
    }
    if (!field.fileName.isEmpty()) {
      curl_mime_filename(part, field.fileName.toUtf8().constData());
      curl_mime_type(part, "application/octet-stream");
    }
  }
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, form);
  return std::nullopt;
}

void setLimits(CURL* handle, const HttpRequest& request, const HttpOptions& options, bool decoded) {
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.totalTimeout.count()));
  if (options.idleTimeout.count() > 0) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.idleTimeout.count()));
  }
  // A declared length over the limit is refused before any byte is read; the
  // write callback bounds the rest (no length, decoded bodies, resumed files).
  if (!decoded && !request.range) {
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  }
  if (options.followRedirects) {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
}

}  // namespace

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

// Idle easy handles, each with its own cache of open connections. A handle
// is taken for one transfer and given back afterwards.
class HttpClient::Pool {
 public:
  EasyHandle take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        EasyHandle handle = std::move(idle_.back());
        idle_.pop_back();
        return handle;
      }
    }
    return newEasyHandle();
  }

  void giveBack(EasyHandle handle) {
    // Options go, open connections stay.
    curl_easy_reset(handle.get());
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(handle));
  }

  void clear() {
    std::vector<EasyHandle> closing;
    {
      std::lock_guard lock(mutex_);
      closing.swap(idle_);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
};

HttpClient::HttpClient() : pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

void HttpClient::closeIdleConnections() { pool_->clear(); }

HttpResponse HttpClient::perform(const HttpRequest& request, const HttpOptions& options) {
  EasyHandle handle = pool_->take();
  if (!handle) {
    HttpResponse response;
    response.error = HttpError{HttpError::Kind::Transport, QStringLiteral("cannot start a transfer")};
    return response;
  }
  CURL* curl = handle.get();
  Transfer transfer(curl, request, options);
  char errorText[CURL_ERROR_SIZE] = {};
  const QByteArray url = request.url.toUtf8();
  const std::optional<QByteArray> encoding = acceptedEncoding(request);
  const HeaderList headers = headerList(request);
  const QByteArray range = request.range ? QByteArray::number(request.range->offset) + '-' : QByteArray();
  Mime form;

  setLimits(curl, request, options, encoding.has_value());
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  if (options.uploadProgress || options.downloadProgress || options.isCancelled) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  if (encoding) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding->constData());  // copied by curl
  // A plain range, not CURLOPT_RESUME_FROM: with If-Range a whole 200 answer
  // is a valid reply, which the resume option would refuse.
  if (request.range) curl_easy_setopt(curl, CURLOPT_RANGE, range.constData());

  if (!request.form.empty()) {
    form.reset(curl_mime_init(curl));
    if (const auto unreadable = addForm(curl, form.get(), request.form)) {
      pool_->giveBack(std::move(handle));
      HttpResponse response;
      response.error = HttpError{HttpError::Kind::FileError, *unreadable};
      return response;
    }
  } else if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
  }
  if (request.method != "GET" && request.method != "POST") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
  }

  transfer.finish(curl_easy_perform(curl), errorText);
  pool_->giveBack(std::move(handle));
  return std::move(transfer.response());
}

HttpResponse HttpClient::get(const QString& url, const HttpOptions& options) {
  HttpRequest request;
  request.url = url;
  return perform(request, options);
}

HttpResponse HttpClient::post(const QString& url, QByteArray body, HttpHeaders headers,
                              const HttpOptions& options) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = std::move(headers);
  request.body = std::move(body);
  return perform(request, options);
}

HttpResponse HttpClient::postForm(const QString& url, std::vector<FormField> fields,
                                  const HttpOptions& options) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.form = std::move(fields);
  return perform(request, options);
}

}  // namespace platform
