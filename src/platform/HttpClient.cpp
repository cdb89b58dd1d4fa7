#include "platform/HttpClient.h"

#include "platform/SignalStack.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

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

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EasyHandle newEasyHandle() {
  initialiseCurl();
  return EasyHandle(curl_easy_init());
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::optional<QByteArray> acceptedEncoding(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (sameName(name, "Accept-Encoding")) return value;
  }
  return std::nullopt;
}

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
    if (declaredFileLength_ > 0 && received > declaredFileLength_ - response_.resumedFrom) {
      return refuse(HttpError::Kind::TooLarge,
                    QStringLiteral("answer longer than the %1 bytes it declared").arg(declaredFileLength_));
    }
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
  qint64 declaredFileLength_ = 0;  // 0 when it does not bound the body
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
  const auto add = [&list](const char* line) {
    if (curl_slist* grown = curl_slist_append(list.get(), line)) {
      (void)list.release();
      list.reset(grown);
    }
  };
  // One buffer for every line: curl copies each.
  QByteArray line;
  line.reserve(256);
  for (const auto& [name, value] : request.headers) {
    if (sameName(name, "Accept-Encoding")) continue;
    line.truncate(0);
    line.append(name).append(": ").append(value);
    add(line.constData());
  }
  if (request.range && !request.range->validator.isEmpty())
    add(("If-Range: " + request.range->validator).constData());
  // curl would add "Expect: 100-continue" to larger bodies and wait for it.
  add("Expect:");
  return list;
}

// Builds the multipart body; nullopt names the file that cannot be read.
std::optional<QString> addForm(curl_mime* form, const std::vector<FormField>& fields) {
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
  return std::nullopt;
}

// What every transfer of a handle shares, set once when the handle is made.
EasyHandle newPreparedHandle() {
  EasyHandle handle = newEasyHandle();
  if (!handle) return handle;
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  return handle;
}

HttpResponse failedResponse(HttpError::Kind kind, const QString& message) {
  HttpResponse response;
  response.error = HttpError{kind, message};
  return response;
}

// One exchange on a prepared handle. Handles are reused without a reset, so
// configure() sets every option that differs between exchanges, and
// detach() clears what points into this object before it goes.
class Exchange {
 public:
  Exchange(CURL* handle, HttpRequest request, HttpOptions options)
      : handle_(handle),
        request_(std::move(request)),
        options_(std::move(options)),
        transfer_(handle, request_, options_) {}
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { detach(); }

  // An error when the exchange cannot start (a form file cannot be read).
  std::optional<HttpError> configure() {
    CURL* curl = handle_;
    url_ = request_.url.toUtf8();
    const std::optional<QByteArray> encoding = acceptedEncoding(request_);
    headers_ = headerList(request_);
    curl_easy_setopt(curl, CURLOPT_URL, url_.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer_);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer_);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer_);
    const bool watched = options_.uploadProgress || options_.downloadProgress || options_.isCancelled;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, watched ? 0L : 1L);

    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options_.totalTimeout.count()));
    const bool idleBound = options_.idleTimeout.count() > 0;
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, idleBound ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     idleBound ? static_cast<long>(options_.idleTimeout.count()) : 0L);
    // A declared length over the limit is refused before any byte is read;
    // the write callback bounds the rest (no length, decoded bodies,
    // resumed files).
    const bool declaredLengthBound = !encoding && !request_.range;
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(declaredLengthBound ? options_.maxBodyBytes : 0));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.followRedirects ? 1L : 0L);
    // Copied by curl; none asks for no decoding.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding ? encoding->constData() : nullptr);
    // A plain range, not CURLOPT_RESUME_FROM: with If-Range a whole 200
    // answer is a valid reply, which the resume option would refuse.
    const QByteArray range = request_.range ? QByteArray::number(request_.range->offset) + '-' : QByteArray();
    curl_easy_setopt(curl, CURLOPT_RANGE, request_.range ? range.constData() : nullptr);

    // Any method option given makes the last one set count.
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    if (!request_.form.empty()) {
      form_.reset(curl_mime_init(curl));
      if (const auto unreadable = addForm(form_.get(), request_.form))
        return HttpError{HttpError::Kind::FileError, *unreadable};
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, form_.get());
    } else if (request_.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_.body.constData());
    }
    const bool customMethod = request_.method != "GET" && request_.method != "POST";
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customMethod ? request_.method.constData() : nullptr);
    return std::nullopt;
  }

  HttpResponse finish(CURLcode code) {
    transfer_.finish(code, errorText_);
    return std::move(transfer_.response());
  }

 private:
  // The handle outlives this exchange: nothing it keeps may point here.
  void detach() {
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle_, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  }

  CURL* handle_;
  HttpRequest request_;
  HttpOptions options_;
  Transfer transfer_;
  QByteArray url_;
  HeaderList headers_;
  Mime form_;
  char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

namespace {

// Idle prepared handles. A handle is taken for one exchange and given back
// afterwards, its options left as they were (the next exchange sets them
// anew) and, outside a multi handle, its open connections kept.
class HandlePool {
 public:
  // `prepare` sets what the owner's transfers share on each handle made.
  explicit HandlePool(std::function<void(CURL*)> prepare = {}) : prepare_(std::move(prepare)) {}

  EasyHandle take() {
    EasyHandle handle;
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        handle = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!handle) {
      handle = newPreparedHandle();
      if (handle && prepare_) prepare_(handle.get());
    }
    if (handle) {
      std::lock_guard lock(mutex_);
      out_.insert(handle.get());
    }
    return handle;
  }

  void giveBack(EasyHandle handle) {
    EasyHandle closing;  // closed with its connection after the lock is let go
    std::lock_guard lock(mutex_);
    out_.erase(handle.get());
    if (closing_.erase(handle.get()) > 0) {
      closing = std::move(handle);
      return;
    }
    idle_.push_back(std::move(handle));
  }

  // Closes the idle handles' connections now, and those of the handles out
  // in transfers when they come back.
  void clear() {
    std::vector<EasyHandle> closing;
    std::lock_guard lock(mutex_);
    closing.swap(idle_);
    closing_.insert(out_.begin(), out_.end());
  }

 private:
  const std::function<void(CURL*)> prepare_;
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
  std::unordered_set<CURL*> out_;
  std::unordered_set<CURL*> closing_;
};

}  // namespace

class HttpClient::Pool : public HandlePool {};

HttpClient::HttpClient() : pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

void HttpClient::closeIdleConnections() {
  pool_->clear();
  HttpTransferLoop::closeIdleConnectionsOfAll();
}

HttpResponse HttpClient::perform(const HttpRequest& request, const HttpOptions& options) {
  EasyHandle handle = pool_->take();
  if (!handle) return failedResponse(HttpError::Kind::Transport, QStringLiteral("cannot start a transfer"));
  HttpResponse response;
  {
    Exchange exchange(handle.get(), request, options);
    if (auto refused = exchange.configure()) {
      response.error = std::move(refused);
    } else {
      response = exchange.finish(curl_easy_perform(handle.get()));
    }
  }
  pool_->giveBack(std::move(handle));
  return response;
}

namespace {

// A file descriptor, closed with its owner.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The sockets curl asks to have watched, and a bell other threads ring to
// wake the waiting thread, in one epoll set: a wait ends on the first of
// them and tells only the sockets that are ready.
//
// curl lets go of a connection's socket at the end of every transfer and
// asks for it again for the next transfer on that connection, mostly for
// the same events. A connection's socket let go of therefore stays in the
// set, and the set changes only when the events asked for change, when the
// socket shows an event while let go of (then it leaves the set), or when it
// is closed. Other sockets curl watches (its resolver's) leave the set when
// let go of: curl closes them without a word.
class SocketWatch {
 public:
  SocketWatch() : epoll_(::epoll_create1(EPOLL_CLOEXEC)), bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = bell_.get();
    if (epoll_.get() < 0 || bell_.get() < 0 ||
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, bell_.get(), &event) != 0)
      throw std::system_error(errno, std::generic_category(), "cannot watch sockets");
  }

  // A connection's socket, just made. Its number may have been watched
  // before, but that socket is closed and gone from the set.
  void connectionOpened(curl_socket_t socket) { at(socket) = Watched{false, 0, true}; }

  // Follows what curl wants of `socket` (a CURL_POLL_* value).
  void follow(curl_socket_t socket, int what) {
    Watched& watched = at(socket);
    watched.wanted = what != CURL_POLL_REMOVE;
    if (!watched.wanted) {
      if (!watched.connection) leave(socket, watched);
      return;
    }
    std::uint32_t events =
        ((what & CURL_POLL_IN) != 0 ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) != 0 ? EPOLLOUT : 0u);
    if (events == watched.inSet) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = socket;
    const int first = watched.inSet != 0 ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    if (::epoll_ctl(epoll_.get(), first, socket, &event) != 0) {
      // Closed behind our back and its number handed out again (ENOENT), or
      // still in the set under a number thought free (EEXIST).
      const int second = errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
      if (::epoll_ctl(epoll_.get(), second, socket, &event) != 0) events = 0;
    }
    watched.inSet = events;
  }

  // Before curl closes `socket`: out of the set, also where another process
  // still holds the socket open.
  void forget(curl_socket_t socket) {
    Watched& watched = at(socket);
    leave(socket, watched);
    watched = {};
  }

  // The sockets curl wants watched now, into `sockets`.
  void listWatched(std::vector<curl_socket_t>& sockets) const {
    sockets.clear();
    for (std::size_t index = 0; index < watched_.size(); ++index) {
      if (watched_[index].wanted) sockets.push_back(static_cast<curl_socket_t>(index));
    }
  }

  void ring() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(bell_.get(), &one, sizeof one);
  }

  // Waits up to `timeoutMs` (-1: until something happens) and hands each
  // ready socket to `ready` with curl's CURL_CSELECT_* bits.
  template <typename Ready>
  void wait(int timeoutMs, const Ready& ready) {
    const int count = ::epoll_wait(epoll_.get(), events_.data(), static_cast<int>(events_.size()), timeoutMs);
    for (int i = 0; i < count; ++i) {
      const epoll_event& event = events_[static_cast<std::size_t>(i)];
      if (event.data.fd == bell_.get()) {
        std::uint64_t rings = 0;
        [[maybe_unused]] const ssize_t taken = ::read(bell_.get(), &rings, sizeof rings);
        continue;
      }
      const curl_socket_t socket = event.data.fd;
      Watched& watched = at(socket);
      if (!watched.wanted) {
        // An idle kept connection the far end closed or wrote to: curl finds
        // out when it next uses it.
        leave(socket, watched);
        continue;
      }
      const int bits = ((event.events & EPOLLIN) != 0 ? CURL_CSELECT_IN : 0) |
                       ((event.events & EPOLLOUT) != 0 ? CURL_CSELECT_OUT : 0) |
                       ((event.events & (EPOLLERR | EPOLLHUP)) != 0 ? CURL_CSELECT_ERR : 0);
      ready(socket, bits);
    }
  }

 private:
  struct Watched {
    bool wanted = false;      // curl waits for an event on it
    std::uint32_t inSet = 0;  // the events it is in the set for, 0 when not in it
    bool connection = false;  // closed through forget()
  };

  void leave(curl_socket_t socket, Watched& watched) {
    if (watched.inSet != 0) ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, socket, nullptr);
    watched.inSet = 0;
  }

  Watched& at(curl_socket_t socket) {
    const auto index = static_cast<std::size_t>(socket);
    if (index >= watched_.size()) watched_.resize(index + 1);
    return watched_[index];
  }

  OwnedFd epoll_;
  OwnedFd bell_;
  std::array<epoll_event, 64> events_{};
  // By socket number.
  std::vector<Watched> watched_;
};

}  // namespace

// The thread that drives a multi handle through curl's socket interface:
// a turn acts only on the sockets that are ready and on the timer curl
// asked for. Everything that touches the multi handle or the exchanges
// runs there; other threads only queue work and wake it.
class HttpTransferLoop::Loop {
 public:
  explicit Loop(long maxConnections) : maxConnections_(maxConnections), multi_(newMulti()) {
    thread_ = std::thread([this] {
      useAlternateSignalStack();
      run();
    });
  }

  ~Loop() { stop(); }

  // Takes `work` unless the loop has stopped taking work.
  bool tryPost(std::function<void()>& work) {
    return tellLoop([&] {
      if (stopping_) return false;
      work_.push_back(std::move(work));
      return true;
    });
  }

  bool isLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Counts the transfers sent and not yet completed, wherever they run.
  void countSent() { underWay_.fetch_add(1, std::memory_order_relaxed); }
  void countCompleted() { underWay_.fetch_sub(1, std::memory_order_release); }
  // Counts one transfer in when none is under way.
  bool countSentIfIdle() {
    int none = 0;
    return underWay_.compare_exchange_strong(none, 1, std::memory_order_acquire);
  }

  // On the loop's thread only.
  void start(HttpRequest request, HttpOptions options, Completion completion) {
    EasyHandle handle = handles_.take();
    if (!handle) {
      countCompleted();
      completion(failedResponse(HttpError::Kind::Transport, QStringLiteral("cannot start a transfer")));
      return;
    }
    auto running = std::make_unique<Running>(std::move(handle), std::move(request), std::move(options),
                                             std::move(completion));
    if (auto refused = running->exchange.configure()) {
      HttpResponse response;
      response.error = std::move(refused);
      end(std::move(running), std::move(response));
      return;
    }
    CURL* curl = running->handle.get();
    if (curl_multi_add_handle(multi_.get(), curl) != CURLM_OK) {
      end(std::move(running),
          failedResponse(HttpError::Kind::Transport, QStringLiteral("cannot start a transfer")));
      return;
    }
    running_.emplace(curl, std::move(running));
  }

  void closeIdleConnections() {
    tellLoop([this] {
      closeIdlePending_ = true;
      return true;
    });
  }

  bool isStopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // Lets what runs finish, then ends the thread.
  void stop() {
    tellLoop([this] {
      stopping_ = true;
      return true;
    });
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
  using Clock = std::chrono::steady_clock;

  struct Running {
    Running(EasyHandle easy, HttpRequest request, HttpOptions options, Completion done)
        : handle(std::move(easy)),
          exchange(handle.get(), std::move(request), std::move(options)),
          completion(std::move(done)) {}
    EasyHandle handle;
    Exchange exchange;
    Completion completion;
  };

  MultiHandle newMulti() {
    initialiseCurl();
    MultiHandle multi(curl_multi_init());
    // Transfers past this many wait in curl for a free connection.
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, maxConnections_);
    curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, maxConnections_);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
    return multi;
  }

  // curl's socket callback: what to watch a socket for, or to stop.
  static int onSocket(CURL*, curl_socket_t socket, int what, void* loop, void*) noexcept {
    static_cast<Loop*>(loop)->sockets_.follow(socket, what);
    return 0;
  }

  // Set on each of the loop's handles as it is made, so every connection of
  // the loop's multi handle tells of its socket when it is made and closes
  // it through onCloseSocket.
  static int onSocketMade(void* loop, curl_socket_t socket, curlsocktype purpose) noexcept {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<Loop*>(loop)->sockets_.connectionOpened(socket);
    return CURL_SOCKOPT_OK;
  }
  static int onCloseSocket(void* loop, curl_socket_t socket) noexcept {
    static_cast<Loop*>(loop)->sockets_.forget(socket);
    return ::close(socket);
  }

  // curl's timer callback: when to act on time-outs next, or never (-1).
  static int onTimer(CURLM*, long timeoutMs, void* loop) noexcept {
    auto* self = static_cast<Loop*>(loop);
    self->timerSet_ = timeoutMs >= 0;
    if (self->timerSet_) self->deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return 0;
  }

  void run() {
    for (;;) {
      bool closeIdle = false;
      {
        std::lock_guard lock(mutex_);
        taken_.swap(work_);
        std::swap(closeIdle, closeIdlePending_);
      }
      // Before the work that was posted after it.
      if (closeIdle) closeIdleWhenQuiet();
      for (auto& task : taken_) {
        task();
        task = nullptr;  // what the task holds goes on this thread
      }
      // Kept with its room for the next batch.
      taken_.clear();
      actOnTimer();
      askStalledTransfers();
      endFinished();
      if (running_.empty() && closeIdleWaiting_) closeIdleWhenQuiet();
      if (!waitForSockets()) return;
    }
  }

  void actOnTimer() {
    if (!timerSet_ || Clock::now() < deadline_) return;
    timerSet_ = false;
    int stillRunning = 0;
    curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &stillRunning);
  }

  // curl asks after a transfer (its progress callback, which tells of a
  // cancellation) on its socket's events and its own timers; one stalled
  // without an idle bound has neither, so each transfer's socket is acted
  // on now and then as if it were ready.
  void askStalledTransfers() {
    const Clock::time_point now = Clock::now();
    if (running_.empty() || now < nextAsking_) return;
    nextAsking_ = now + kAskEvery;
    sockets_.listWatched(asked_);
    for (const curl_socket_t socket : asked_) {
      int stillRunning = 0;
      curl_multi_socket_action(multi_.get(), socket, 0, &stillRunning);
    }
  }

  // Sleeps until a socket is ready, curl's timer is due or work is posted,
  // and acts on the ready sockets. False once the loop is to end.
  bool waitForSockets() {
    const bool timed = timerSet_ || !running_.empty();
    Clock::time_point until = Clock::time_point::max();
    if (timerSet_) until = deadline_;
    if (!running_.empty()) until = std::min(until, nextAsking_);
    int timeoutMs = -1;
    if (timed) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
    }
    {
      std::lock_guard lock(mutex_);
      if (!work_.empty() || closeIdlePending_) {
        timeoutMs = 0;
      } else if (stopping_ && running_.empty()) {
        return false;
      } else if (timeoutMs != 0) {
        sleeping_.store(true, std::memory_order_relaxed);
      }
    }
    sockets_.wait(timeoutMs, [this](curl_socket_t socket, int bits) {
      int stillRunning = 0;
      curl_multi_socket_action(multi_.get(), socket, bits, &stillRunning);
    });
    sleeping_.store(false, std::memory_order_relaxed);
    return true;
  }

  void endFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto it = running_.find(message->easy_handle);
      if (it == running_.end()) continue;
      std::unique_ptr<Running> finished = std::move(it->second);
      running_.erase(it);
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_.get(), finished->handle.get());
      HttpResponse response = finished->exchange.finish(code);
      end(std::move(finished), std::move(response));
    }
  }

  // Gives the handle back before the completion runs, so that a transfer
  // the completion starts can take it.
  void end(std::unique_ptr<Running> running, HttpResponse response) {
    Completion completion = std::move(running->completion);
    EasyHandle handle = std::move(running->handle);
    running.reset();
    handles_.giveBack(std::move(handle));
    countCompleted();
    completion(std::move(response));
  }

  // The multi handle keeps the connections; a new one starts with none.
  // Transfers under way keep theirs, so this waits until none runs.
  void closeIdleWhenQuiet() {
    if (!running_.empty()) {
      closeIdleWaiting_ = true;
      return;
    }
    closeIdleWaiting_ = false;
    MultiHandle old = std::exchange(multi_, newMulti());
    // The old handle's connections leave the set as they close (through
    // onCloseSocket); nothing else of it is to reach this loop.
    curl_multi_setopt(old.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(old.get(), CURLMOPT_TIMERFUNCTION, nullptr);
    timerSet_ = false;
  }

  // Runs `tell` under the lock; when it says it told the loop something, a
  // loop that sleeps is woken. Only a loop that sleeps: one that is awake
  // looks at what it was told before it sleeps.
  template <typename Tell>
  bool tellLoop(const Tell& tell) {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (!tell()) return false;
      wake = sleeping_.exchange(false, std::memory_order_relaxed);
    }
    if (wake) sockets_.ring();
    return true;
  }

  static constexpr std::chrono::seconds kAskEvery{1};

  const long maxConnections_;
  std::atomic<int> underWay_{0};
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> work_;
  bool closeIdlePending_ = false;
  bool stopping_ = false;
  // Set under `mutex_` when the loop is about to wait with nothing posted;
  // whoever posts next rings.
  std::atomic<bool> sleeping_{false};

  // Made before the multi handle, which tells it of sockets until it goes.
  SocketWatch sockets_;
  MultiHandle multi_;

  // The loop thread's own.
  std::vector<std::function<void()>> taken_;
  bool timerSet_ = false;
  Clock::time_point deadline_;
  Clock::time_point nextAsking_;
  std::vector<curl_socket_t> asked_;
  // Made with the socket callbacks above.
  HandlePool handles_{[this](CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSocketMade);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
  }};
  std::unordered_map<CURL*, std::unique_ptr<Running>> running_;
  bool closeIdleWaiting_ = false;
  std::thread thread_;
};

namespace {

// Every transfer loop alive, for stopAll(). Never destroyed, so that loops
// made static can still leave it during the process's exit.
struct LoopRegistry {
  std::mutex mutex;
  std::vector<HttpTransferLoop*> loops;
};

LoopRegistry& loopRegistry() {
  static auto* registry = new LoopRegistry;
  return *registry;
}

}  // namespace

HttpTransferLoop::HttpTransferLoop(long maxConnections) : loop_(std::make_unique<Loop>(maxConnections)) {
  std::lock_guard lock(loopRegistry().mutex);
  loopRegistry().loops.push_back(this);
}

HttpTransferLoop::~HttpTransferLoop() {
  {
    std::lock_guard lock(loopRegistry().mutex);
    std::erase(loopRegistry().loops, this);
  }
  loop_->stop();
}

void HttpTransferLoop::post(std::function<void()> work) {
  if (!loop_->tryPost(work)) work();
}

void HttpTransferLoop::send(HttpRequest request, HttpOptions options, Completion completion) {
  loop_->countSent();
  if (isLoopThread()) {
    loop_->start(std::move(request), std::move(options), std::move(completion));
    return;
  }
  auto held = std::make_shared<std::tuple<HttpRequest, HttpOptions, Completion>>(
      std::move(request), std::move(options), std::move(completion));
  std::function<void()> start = [this, held] {
    auto& [queuedRequest, queuedOptions, queuedCompletion] = *held;
    loop_->start(std::move(queuedRequest), std::move(queuedOptions), std::move(queuedCompletion));
  };
  if (!loop_->tryPost(start)) {
    // Stopped: the caller's thread does the work, as a worker pool's would.
    auto& [lateRequest, lateOptions, lateCompletion] = *held;
    HttpResponse response = HttpClient::shared().perform(lateRequest, lateOptions);
    loop_->countCompleted();
    lateCompletion(std::move(response));
  }
}

void HttpTransferLoop::sendOrPerform(HttpRequest request, HttpOptions options, Completion completion) {
  if (isLoopThread() || !loop_->countSentIfIdle())
    return send(std::move(request), std::move(options), std::move(completion));
  HttpResponse response = HttpClient::shared().perform(request, options);
  // Before the completion, which may send the next transfer the same way.
  loop_->countCompleted();
  completion(std::move(response));
}

void HttpTransferLoop::closeIdleConnections() { loop_->closeIdleConnections(); }

void HttpTransferLoop::stop() { loop_->stop(); }

bool HttpTransferLoop::isStopping() const { return loop_->isStopping(); }

bool HttpTransferLoop::isLoopThread() const { return loop_->isLoopThread(); }

void HttpTransferLoop::closeIdleConnectionsOfAll() {
  std::lock_guard lock(loopRegistry().mutex);
  for (HttpTransferLoop* loop : loopRegistry().loops) loop->closeIdleConnections();
}

void HttpTransferLoop::stopAll() {
  for (;;) {
    std::vector<HttpTransferLoop*> running;
    {
      std::lock_guard lock(loopRegistry().mutex);
      for (HttpTransferLoop* loop : loopRegistry().loops) {
        if (!loop->isStopping()) running.push_back(loop);
      }
    }
    if (running.empty()) return;
    for (HttpTransferLoop* loop : running) loop->stop();
  }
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
