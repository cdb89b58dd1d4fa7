/*
 * Serves HTTP/1.1 over Boost.Asio and Beast. The acceptor hands each socket, on its own strand, to
 * an HttpConnection. The connection reads the header, picks a route, reads the body within that
 * route's limit and screen, then has the route answer. Quick routes answer on the io thread, while
 * handlers and screens run on the worker pool and post their result back to the strand. File
 * answers bypass Beast's writer and go out by send and sendfile on the raw socket. Server owns the
 * shared HttpCore, and its routes are read without a lock, so add and bind belong before start.
 */
#include "server/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <thread>

namespace server::http {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;

// With kMaxDrainBytes this allows about 128 reads of dropped input before the connection is
// closed.
constexpr size_t kDrainChunkBytes = 64 * 1024;
// The most one sendfile call is asked to send.
constexpr size_t kMaxSendfileBytes = size_t{1} << 30;
// After a refusal the client may still be sending; what it sends is read and
// dropped for a short while so that it sees the answer instead of a reset.
constexpr size_t kMaxDrainBytes = 8 * 1024 * 1024;
// One deadline for the whole drain, set once in afterAnswer rather than for each read.
constexpr std::chrono::seconds kDrainTime{2};
constexpr std::chrono::milliseconds kAcceptRetry{50};
// The interim answer for a client that sent "Expect: 100-continue" and waits before sending its
// body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path with its escapes decoded; nothing when an escape is broken or
// stands for a NUL.
std::optional<std::string> decodedPath(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A '%' needs two characters after it, so "/a%4" fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigitValue(text[i + 1]);
    const int low = hexDigitValue(text[i + 2]);
    // The sum is zero only for "%00", which is refused. "%2F" decodes to '/', so an escaped slash
    // becomes a path separator.
    if (high < 0 || low < 0 || high + low == 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return result;
}

// Errors that mean the client sent something that is not acceptable HTTP, as
// opposed to a connection that ended or timed out.
bool isBadInput(const beast::error_code& error) {
  // Beast's HTTP parse errors share one category, taken here from bad_target. end_of_stream and
  // partial_message belong to it too, but mean the client stopped, so they close without an
  // answer.
  return error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
         error != bhttp::error::end_of_stream && error != bhttp::error::partial_message;
}

// The status line and header fields of an answer of `length` bytes.
std::string headerText(const Response& response, bool keepAlive, uint64_t length) {
  // The reason phrase comes from Beast's table for the status. Content-Length is always the given
  // length, such as a file slice's length, not the size of any body in the response.
  const auto status = static_cast<unsigned>(response.status);
  std::string text = "HTTP/1.1 " + std::to_string(status) + " ";
  text += view(bhttp::obsolete_reason(bhttp::int_to_status(status)));
  text += "\r\n";
  const auto field = [&text](std::string_view name, std::string_view value) {
    text.append(name).append(": ").append(value).append("\r\n");
  };
  if (!response.contentType.empty()) field("Content-Type", response.contentType);
  for (const auto& [name, value] : response.headers) field(name, value);
  if (!keepAlive) field("Connection", "close");
  field("Content-Length", std::to_string(length));
  text += "\r\n";
  return text;
}

}  // namespace

// Takes a lower-case name, because onHeader stores every name lower-cased; an absent field gives
// the same empty string as an empty one.
std::string Request::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  return found == headers.end() ? std::string() : found->second;
}

struct HttpCore {
  HttpCore(Limits given, Server::Refusal refusalOf)
      : limits(given), refusal(std::move(refusalOf)), workers(static_cast<size_t>(given.workers)) {}

  // Routes are tried in the order added; a path ending in '/' matches by prefix, any other
  // exactly. pathKnown turns true when any path matches, whatever its method. With only a GET
  // route "/files/", a POST to "/files/a" therefore gets 405 instead of 404.
  const Route* find(const std::string& method, const std::string& path, bool& pathKnown) const {
    for (const Route& route : routes) {
      const bool prefix = !route.path.empty() && route.path.back() == '/';
      if (prefix ? path.rfind(route.path, 0) != 0 : path != route.path) continue;
      pathKnown = true;
      if (route.method == method) return &route;
    }
    return nullptr;
  }

  // Declared in this order so that the io context goes (with the connections
  // its queue holds) before what the connections point to.
  Limits limits;
  Server::Refusal refusal;
  std::vector<Route> routes;
  // Raised and lowered by each HttpConnection, and read by acceptNext from any io thread.
  std::atomic<size_t> connections{0};
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::steady_timer acceptRetry{io};
  // Sized by limits.workers; runs every screen and every non-quick handle.
  net::thread_pool workers;
  std::vector<std::thread> ioThreads;
};

namespace {

// One client connection: reads requests one after the other, hands each to
// a worker, writes the answer, and closes on refusal, error or time-out.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(HttpCore& core, tcp::socket socket)
      : core_(core), stream_(std::move(socket)), sendTimer_(stream_.get_executor()) {
    ++core_.connections;
    beast::error_code ignored;
    // No-delay so that small answers and a lone file header go out at once. A failed
    // remote_endpoint leaves source_ empty.
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    const auto peer = stream_.socket().remote_endpoint(ignored);
    if (!ignored) source_ = peer.address().to_string();
  }
  // The count drops only when the last shared pointer goes, that is, when no handler of this
  // connection is still queued.
  ~HttpConnection() { --core_.connections; }
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void start() {
    // The socket's executor is the strand made at accept, so all steps of one connection run one
    // at a time. Results from workers are posted back to that same executor.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); });
  }

 private:
  void readHeader() {
    // A new parser for each request, since a Beast parser reads one message. buffer_ is kept, so
    // bytes of a pipelined next request that were already read are parsed next.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(core_.limits.maxHeaderBytes));
    // The route decides the body's limit once the header is known.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // headerTime bounds the whole header read. Its expiry is not a parse error, so the connection
    // closes without an answer.
    stream_.expires_after(core_.limits.headerTime);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->onHeader(error); });
  }

  void onHeader(const beast::error_code& error) {
    if (error == bhttp::error::header_limit) return refuse(431);
    if (error) return isBadInput(error) ? refuse(400) : close();
    const auto& header = parser_->get();
    const std::string_view target = view(header.target());
    const size_t question = target.find('?');
    const auto path = decodedPath(target.substr(0, question));
    if (!path || path->empty() || path->front() != '/') return refuse(400);
    request_ = Request{};
    request_.method = std::string(view(header.method_string()));
    request_.path = *path;
    // The query is kept exactly as sent, still percent-encoded.
    if (question != std::string_view::npos) request_.query = std::string(target.substr(question + 1));
    for (const auto& field : header)
      request_.headers[lowered(view(field.name_string()))] = std::string(view(field.value()));
    request_.sourceAddress = source_;

    bool pathKnown = false;
    route_ = core_.find(request_.method, request_.path, pathKnown);
    if (!route_) return refuse(pathKnown ? 405 : 404);
    // For a prefix route, rest is what follows the prefix: route "/files/" with path "/files/a/b"
    // gives "a/b".
    if (route_->path.back() == '/') request_.rest = request_.path.substr(route_->path.size());
    // A declared length over the route's limit is refused before any body is read. A body without
    // a declared length is stopped by body_limit in onBody instead.
    if (const auto length = parser_->content_length(); length && *length > route_->maxBody)
      return refuse(413);
    parser_->body_limit(route_->maxBody);
    // A route without a screen counts as screened from the start.
    screened_ = !route_->screen;
    // 100 Continue is sent only when a body is still to come and the client asked for it; the body
    // is then read as usual.
    if (!parser_->is_done() && beast::iequals(header[bhttp::field::expect], "100-continue")) {
      stream_.expires_after(core_.limits.writeIdle);
      return net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                              [self = shared_from_this()](beast::error_code failed, size_t) {
                                if (failed) return self->close();
                                self->readBody();
                              });
    }
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return dispatch();
    // bodyIdle is reset before each read, so it bounds the silence between chunks, not the whole
    // body.
    stream_.expires_after(core_.limits.bodyIdle);
    bhttp::async_read_some(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->onBody(error); });
  }

  void onBody(const beast::error_code& error) {
    if (error == bhttp::error::body_limit) return refuse(413);
    if (error) return isBadInput(error) ? refuse(400) : close();
    // Until the screen passes or refuses, it runs again on what has been read so far after each
    // further read.
    if (!screened_) return screen();
    readBody();
  }

  // Runs the route's screen on a worker: it may ask the database.
  void screen() {
    // request_ and the parser's body are used on the worker while the strand issues no read. The
    // strand touches them again only once the verdict is posted back.
    net::post(core_.workers, [self = shared_from_this()] {
      Response refusal;
      const Screening verdict = self->route_->screen(self->request_, self->parser_->get().body(), refusal);
      net::post(self->stream_.get_executor(), [self, verdict, refusal = std::move(refusal)]() mutable {
        // A refusal answers at once and closes the connection, because the rest of the body was
        // never read.
        if (verdict == Screening::Refused) return self->respond(std::move(refusal), false);
        // Any verdict other than Passed or Refused leaves screening on for the next read.
        self->screened_ = verdict == Screening::Passed;
        self->readBody();
      });
    });
  }

  void dispatch() {
    // The body moves into request_, so handlers see it and the parser's copy is left empty.
    request_.body = std::move(parser_->get().body());
    // Taken from the request's version and its Connection field before the parser can change.
    const bool keepAlive = parser_->keep_alive();
    // The quick path runs on the strand itself. An empty result, or a thrown exception, falls
    // through to handle on a worker.
    if (auto quick = runQuick()) return respond(std::move(*quick), keepAlive);
    net::post(core_.workers, [self = shared_from_this(), keepAlive] {
      Response response = self->run();
      net::post(self->stream_.get_executor(), [self, keepAlive, response = std::move(response)]() mutable {
        self->respond(std::move(response), keepAlive);
      });
    });
  }

  std::optional<Response> runQuick() {
    if (!route_->quick) return std::nullopt;
    try {
      return route_->quick(request_);
    } catch (const std::exception&) {
      return std::nullopt;  // the worker's `handle` says what went wrong
    }
  }

  Response run() {
    try {
      return route_->handle(request_);
    } catch (const std::exception& fault) {
      // The fault is logged on stderr. The client gets the 500 refusal, and the connection stays
      // open if the request asked for that.
      std::fprintf(stderr, "tunora-server: %s %s failed: %s\n", request_.method.c_str(),
                   request_.path.c_str(), fault.what());
      return core_.refusal(500);
    }
  }

  // Answers before the request was read to its end: the connection closes,
  // so nothing the client sent after is taken for a request.
  void refuse(int status) { respond(core_.refusal(status), false); }

  static void addHeaders(bhttp::fields& fields, const Response& response, bool keepAlive) {
    // set rather than insert, so a Content-Type in headers replaces the one set here.
    if (!response.contentType.empty()) fields.set(bhttp::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) fields.set(name, value);
    if (!keepAlive) fields.set(bhttp::field::connection, "close");
  }

  void respond(Response response, bool keepAlive) {
    // Stored first because headerText in sendFile reads keepAlive_, and afterAnswer reads it on
    // both paths.
    keepAlive_ = keepAlive;
    if (response.file) return sendFile(std::move(response));
    // The body is sent from where it is kept, so a shared one is not copied.
    std::shared_ptr<const std::string> body = response.sharedBody;
    if (!body) body = std::make_shared<const std::string>(std::move(response.body));
    auto message = std::make_shared<bhttp::response<bhttp::span_body<const char>>>();
    message->result(static_cast<unsigned>(response.status));
    addHeaders(*message, response, keepAlive);
    message->body() = {body->data(), body->size()};
    // Sets Content-Length from the span's size.
    message->prepare_payload();
    stream_.expires_after(core_.limits.writeIdle);
    bhttp::async_write(stream_, *message,
                       [self = shared_from_this(), message, body](beast::error_code error, size_t) {
                         self->afterAnswer(error);
                       });
  }

  // Sends a file's header and then its bytes straight from the file to the
  // socket (sendfile), without reading them into this process.
  void sendFile(Response response) {
    const FileSlice& slice = *response.file;
    file_ = slice.file;
    // A slice at offset 100 with a length of 100 sends bytes 100 to 199 of the file.
    fileOffset_ = static_cast<off_t>(slice.offset);
    remaining_ = slice.length;
    header_ = headerText(response, keepAlive_, slice.length);
    beast::error_code failed;
    // Non-blocking, so that send and sendfile return EAGAIN rather than stalling the io thread.
    stream_.socket().native_non_blocking(true, failed);
    if (failed) return close();
    // The header goes with the first bytes of the file when the socket takes
    // it at once, as it nearly always does.
    const int flags = MSG_NOSIGNAL | (remaining_ > 0 ? MSG_MORE : 0);
    const ssize_t sent = ::send(stream_.socket().native_handle(), header_.data(), header_.size(), flags);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return close();
    // After EAGAIN, EWOULDBLOCK or EINTR, sent is negative and nothing is erased, so the whole
    // header is then written asynchronously.
    header_.erase(0, sent > 0 ? static_cast<size_t>(sent) : 0);
    if (header_.empty()) return sendFileBytes();
    stream_.expires_after(core_.limits.writeIdle);
    net::async_write(stream_, net::buffer(header_),
                     [self = shared_from_this()](beast::error_code error, size_t) {
                       if (error) return self->close();
                       self->sendFileBytes();
                     });
  }

  void sendFileBytes() {
    const int socket = stream_.socket().native_handle();
    while (remaining_ > 0) {
      // sendfile advances fileOffset_ itself. Each call asks for at most 1 GiB, and the loop sends
      // the rest.
      const ssize_t sent = ::sendfile(socket, file_->fd(), &fileOffset_,
                                      static_cast<size_t>(std::min<uint64_t>(remaining_, kMaxSendfileBytes)));
      if (sent > 0) {
        remaining_ -= static_cast<uint64_t>(sent);
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return awaitWritable();
      } else {
        return close();  // the client went, or the file ended early
      }
    }
    // The file is released before the next request, so its descriptor is not held across a
    // kept-alive connection.
    file_.reset();
    afterAnswer({});
  }

  // Waits until the client takes more, for at most the write idle time.
  void awaitWritable() {
    // A completed wait cancels the timer, and a timer that expires uncancelled closes the socket,
    // which ends the wait with an error.
    sendTimer_.expires_after(core_.limits.writeIdle);
    sendTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (!error) self->close();
    });
    stream_.socket().async_wait(tcp::socket::wait_write,
                                [self = shared_from_this()](beast::error_code error) {
                                  self->sendTimer_.cancel();
                                  if (error) return self->close();
                                  self->sendFileBytes();
                                });
  }

  void afterAnswer(const beast::error_code& error) {
    if (error) return close();
    // A kept-alive connection reads its next header with the same buffer.
    if (keepAlive_) return readHeader();
    beast::error_code ignored;
    // Only the sending side is shut, so the client's leftover upload is read and dropped. The
    // drain stops at end of input, an error, more than 8 MiB, or kDrainTime.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kDrainTime);
    drain();
  }

  void drain() {
    chunk_.resize(kDrainChunkBytes);
    stream_.async_read_some(net::buffer(chunk_),
                            [self = shared_from_this()](beast::error_code error, size_t read) {
                              self->drained_ += read;
                              // read is added even on the final, failing read, so the byte count
                              // is complete when the error arrives.
                              if (error || self->drained_ > kMaxDrainBytes) return self->close();
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  HttpCore& core_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // Optional, so a new parser can be put in place for each request.
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string source_;
  Request request_;
  const Route* route_ = nullptr;
  // True once no further screening is needed for this request.
  bool screened_ = true;
  bool keepAlive_ = false;
  std::shared_ptr<const OpenFile> file_;
  off_t fileOffset_ = 0;
  uint64_t remaining_ = 0;
  std::string header_;
  // Bounds each wait for a writable socket while sendfile runs; other writes rely on the stream's
  // own expiry.
  net::steady_timer sendTimer_;
  std::string chunk_;
  size_t drained_ = 0;
};

void acceptNext(HttpCore& core) {
  // Each accepted socket gets its own strand. An aborted accept or a closed acceptor means the
  // server is stopping, so no new accept is queued.
  core.acceptor.async_accept(net::make_strand(core.io), [&core](beast::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !core.acceptor.is_open()) return;
    if (error) {
      // Out of descriptors, most likely: wait for connections to end.
      core.acceptRetry.expires_after(kAcceptRetry);
      return core.acceptRetry.async_wait([&core](beast::error_code waited) {
        if (!waited) acceptNext(core);
      });
    }
    // Past maxConnections the socket is simply dropped, which closes it, and accepting goes on.
    if (core.connections < core.limits.maxConnections) {
      std::make_shared<HttpConnection>(core, std::move(socket))->start();
    }
    acceptNext(core);
  });
}

}  // namespace

struct Server::Impl : HttpCore {
  using HttpCore::HttpCore;
};

Server::Server(Limits limits, Refusal refusal) : impl_(std::make_unique<Impl>(limits, std::move(refusal))) {}

Server::~Server() { stop(); }

void Server::add(Route route) { impl_->routes.push_back(std::move(route)); }

int Server::bind(const std::string& host, int port) {
  try {
    // Any failure in these steps is rethrown with the host and port in its message.
    const tcp::endpoint endpoint(net::ip::make_address(host), static_cast<unsigned short>(port));
    tcp::acceptor& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol());
    // Lets a restarted server bind while old connections to the port linger in TIME_WAIT.
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
    // Returns the port actually bound, which is the one the system picked when port is 0.
    return acceptor.local_endpoint().port();
  } catch (const std::exception& failure) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + failure.what());
  }
}

void Server::start() {
  // The first accept is queued before any thread runs io. Each io thread blocks SIGPIPE for
  // itself.
  acceptNext(*impl_);
  for (int i = 0; i < impl_->limits.ioThreads; ++i) {
    impl_->ioThreads.emplace_back([this] {
      // sendfile has no flag against SIGPIPE: a client gone mid-file must
      // give an error, not end the process.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      impl_->io.run();
    });
  }
}

void Server::stop() {
  // Does nothing before start or after an earlier stop, so the destructor may call it again.
  if (!impl_ || impl_->ioThreads.empty()) return;
  impl_->io.stop();
  for (std::thread& thread : impl_->ioThreads) thread.join();
  impl_->ioThreads.clear();
  // Workers are joined after the io threads, so handlers already running finish. What they post
  // back stays queued in the stopped io context.
  impl_->workers.join();
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
}

}  // namespace server::http
