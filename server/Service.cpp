/*
 * Runs the whole service over one data folder: an API and file server on one port, and an upload
 * server on another. The constructor assembles the parts and creates the data folder first, then
 * makes its contents owner-only. Next it deletes stored files that no record names and binds both
 * ports. It then builds the public base URLs from the bound API port, and only after that
 * registers every route, so handlers see the final URLs. API calls are parsed into an ApiRequest
 * for the Router, and GET calls may first be answered from the router's kept answers. Uploads are
 * screened while their body arrives and accepted once it is complete. start() must follow
 * construction, and the destructor calls stop().
 */
#include "server/Service.h"

#include "server/Authenticator.h"
#include "server/Connection.h"
#include "server/Database.h"
#include "server/Endpoints.h"
#include "server/FileServing.h"
#include "server/FileStore.h"
#include "server/FormText.h"
#include "server/HttpServer.h"
#include "server/Router.h"
#include "server/Security.h"
#include "server/Uploads.h"
#include "server/WebPages.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <stdexcept>

namespace server {
namespace {

// The largest form the API's own limits allow is a song: a 20,000-character
// lyric of 4-byte characters, each byte sent as "%XX", and short fields.
constexpr size_t kMaxApiBody = 1024 * 1024;
// A multipart form's fields and framing around the file.
constexpr size_t kUploadFraming = 64 * 1024;
// How long a noted play may wait to be written: a song page's play count
// shows it at most this much later.
constexpr std::chrono::milliseconds kPlayWriteInterval{500};

// Shared by API and upload answers; both are JSON in UTF-8.
http::Response jsonResponse(int status, const std::string& text) {
  http::Response response;
  response.status = status;
  response.contentType = "application/json; charset=utf-8";
  response.body = text;
  return response;
}

// The answer's text goes out through sharedBody, and body is left empty, so kept and fresh answers
// leave by the same path.
http::Response sent(const SentAnswer& answer) {
  http::Response response = jsonResponse(answer.status, {});
  response.sharedBody = answer.text;
  return response;
}

// handleApi and keptApiAnswer both build their call here, so a kept answer is looked up with
// exactly the fields a fresh call would carry.
ApiRequest apiRequestOf(const http::Request& request, std::map<std::string, std::string> params) {
  ApiRequest call;
  call.method = request.method;
  call.path = request.rest;
  call.headers = request.headers;
  call.sourceAddress = request.sourceAddress;
  call.params = std::move(params);
  return call;
}

http::Response page(const WebPage& page) {
  http::Response response;
  response.status = page.status;
  response.contentType = "text/html; charset=utf-8";
  response.body = page.html;
  return response;
}

// Why the HTTP layer refused a request, in the words the user sees.
std::string refusalMessage(int status) {
  // Every status not listed, such as 400, gets the general bad-format message.
  switch (status) {
    case 404:
      return "接口不存在";
    case 405:
      return "不支持的请求方法";
    case 413:
      return "请求内容太大";
    case 431:
      return "请求头太大";
    case 500:
      return "服务器开小差了，请稍后再试";
    default:
      return "请求格式错误";
  }
}

// API refusals take the same shape as any API error answer, while upload refusals are a bare
// {"error": message} like an UploadAnswer body.
http::Response apiRefusal(int status) {
  return sent(SentAnswer::of(ApiAnswer::error(status, refusalMessage(status))));
}

http::Response uploadRefusal(int status) {
  return jsonResponse(status, nlohmann::json{{"error", refusalMessage(status)}}.dump());
}

http::Response uploadResponse(const UploadAnswer& answer) {
  return jsonResponse(answer.status, answer.body.dump());
}

// The database holds numbers and device keys, the key signs sessions: only
// the service's own user may read them, also in a folder an older version
// left readable.
void makeOwnerOnly(const std::string& dataDir) {
  // Folders need the execute bit to be entered, so they get owner read/write/execute, while files
  // get only owner read/write.
  const auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const auto ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QString folder = QString::fromStdString(dataDir);
  for (const QString& sub : {QString(), QStringLiteral("/files")}) {
    if (!QFile::setPermissions(folder + sub, ownerAll)) throw std::runtime_error("cannot protect " + dataDir);
  }
  // The database's -wal and -shm side files may not exist yet, so missing files are skipped; a
  // file that exists but cannot be protected stops start-up.
  for (const char* file : {"/tunora.db", "/tunora.db-wal", "/tunora.db-shm", "/server.key"}) {
    const QString path = folder + QString::fromLatin1(file);
    if (QFile::exists(path) && !QFile::setPermissions(path, ownerReadWrite)) {
      throw std::runtime_error("cannot protect " + path.toStdString());
    }
  }
}

// Only the worker count differs from the default limits.
http::Limits limitsWith(int workers) {
  http::Limits limits;
  limits.workers = workers;
  return limits;
}

}  // namespace

// Members are built in declaration order, and several constructors take earlier members:
// fileServer takes files and db, and router takes authenticator and cache. Moving a member above
// the ones it takes would hand it an unconstructed object.
struct Service::Parts {
  Options options;
  Database db;
  PlayCounter plays;
  FileStore files;
  FileServer fileServer{files, db};
  AnswerCache cache;
  Authenticator authenticator;
  Router router;
  EndpointContext context;
  http::Server api;
  http::Server upload;
  int apiPort = -1;
  int uploadPort = -1;

  // The upload server gets threads / 4 + 1 workers, at least one. The default 16 gives 5, and 3
  // gives 1.
  explicit Parts(Options given)
      : options(std::move(given)),
        db(options.dataDir + "/tunora.db"),
        plays(db, options.settings.limits, kPlayWriteInterval),
        files(options.dataDir + "/files"),
        authenticator(db, options.settings, loadOrCreateServerKey(options.dataDir + "/server.key")),
        router(authenticator, cache),
        context{db, options.settings, authenticator, files, plays},
        api(limitsWith(options.threads), apiRefusal),
        upload(limitsWith(options.threads / 4 + 1), uploadRefusal) {}

  // A GET reads its parameters from the query and any other method from the body. A non-empty body
  // must be form-urlencoded; the prefix test lets "application/x-www-form-urlencoded;
  // charset=utf-8" through. An empty body passes whatever its type.
  http::Response handleApi(const http::Request& request) {
    const bool hasBody = request.method != "GET";
    if (hasBody && !request.body.empty() &&
        request.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      return sent(SentAnswer::of(ApiAnswer::error(codes::kBadRequest, "请求格式错误")));
    }
    const auto params = parseFormText(hasBody ? request.body : request.query);
    if (!params) return sent(SentAnswer::of(ApiAnswer::error(codes::kBadRequest, "请求参数格式错误")));
    return sent(router.handle(apiRequestOf(request, std::move(*params))));
  }

  // Only GET calls with well-formed queries are looked up. A nullopt lets the request go on to
  // handleApi.
  std::optional<http::Response> keptApiAnswer(const http::Request& request) const {
    if (request.method != "GET") return std::nullopt;
    auto params = parseFormText(request.query);
    if (!params) return std::nullopt;
    const auto kept = router.keptAnswer(apiRequestOf(request, std::move(*params)));
    if (!kept) return std::nullopt;
    return sent(*kept);
  }
};

// The folder must exist before Parts opens the database and server key inside it.
Service::Service(Options options) {
  if (!QDir().mkpath(QString::fromStdString(options.dataDir))) {
    throw std::runtime_error("cannot create the data folder " + options.dataDir);
  }
  parts_ = std::make_unique<Parts>(std::move(options));
  Parts& p = *parts_;
  // This runs after Parts so the database and server key files already exist and are covered.
  makeOwnerOnly(p.options.dataDir);
  std::set<std::string> recorded;
  // The count is printed only when at least one file was removed.
  p.db.read([&recorded](Connection& db) { recorded = recordedKeys(db); });
  if (const int removed = p.files.removeUnrecorded(recorded)) {
    std::fprintf(stderr, "tunora-server: removed %d stored files without a record\n", removed);
  }
  p.apiPort = p.api.bind(p.options.host, p.options.apiPort);
  p.uploadPort = p.upload.bind(p.options.host, p.options.uploadPort);
  const std::string origin = "http://" + p.options.host + ":" + std::to_string(p.apiPort);
  p.options.settings.fileBaseUrl = origin + "/files/";
  p.options.settings.webBaseUrl = origin;

  // Endpoints are added after the URLs are set, so none of them is added while the settings still
  // hold the unbound values.
  addContentEndpoints(p.router, p.context);
  addAccountEndpoints(p.router, p.context);
  addActivityEndpoints(p.router, p.context);
  // Both lambdas capture the Parts by reference; Parts is owned by parts_, and the destructor
  // stops the servers before parts_ goes.
  const auto api = [&p](const http::Request& request) { return p.handleApi(request); };
  const auto kept = [&p](const http::Request& request) { return p.keptApiAnswer(request); };
  // Each route is method, prefix, body limit, handler, screen (none here) and kept-answer lookup;
  // all four methods share one handler.
  for (const char* method : {"GET", "POST", "PUT", "DELETE"})
    p.api.add({method, "/api/", kMaxApiBody, api, {}, kept});
  // Opening a stored file takes less than handing it to a worker, so a file
  // whose record was seen before is served on the connection's own thread.
  p.api.add({"GET",
             "/files/",
             0,
             [&p](const http::Request& request) { return p.fileServer.serve(request.rest, request); },
             {},
             [&p](const http::Request& request) { return p.fileServer.serveKnown(request.rest, request); }});
  // The web site: the page a shared song link opens, and the user agreement.
  p.api.add({"GET",
             "/song/",
             0,
             [&p](const http::Request& request) { return page(songPage(p.context, request.rest)); },
             {}});
  // The agreement page takes nothing from the request.
  p.api.add({"GET", "/agreement", 0, [](const http::Request&) { return page(agreementPage()); }, {}});
  // The body limit is the largest file plus the form's framing: by default 32 MiB + 64 KiB. The
  // screen maps screenUpload: nullopt keeps waiting, status 200 passes, and any other status fills
  // in the refusal and refuses.
  p.upload.add({"POST", "/", p.options.settings.maxUploadBytes + kUploadFraming,
                [&p](const http::Request& request) {
                  return uploadResponse(acceptUpload(p.db, p.files, p.options.settings, request));
                },
                [&p](const http::Request& head, std::string_view body, http::Response& refusal) {
                  const auto verdict = screenUpload(p.db, head, body);
                  if (!verdict) return http::Screening::Undecided;
                  if (verdict->status == 200) return http::Screening::Passed;
                  refusal = uploadResponse(*verdict);
                  return http::Screening::Refused;
                }});
}

// stop() returns at once when parts_ is empty.
Service::~Service() { stop(); }

// The API server is started before the upload server.
void Service::start() {
  parts_->api.start();
  parts_->upload.start();
}

void Service::stop() {
  if (!parts_) return;
  parts_->api.stop();
  parts_->upload.stop();
}

int Service::apiPort() const { return parts_->apiPort; }
int Service::uploadPort() const { return parts_->uploadPort; }
// Built from webBaseUrl, so it carries the bound port.
std::string Service::apiBaseUrl() const { return parts_->options.settings.webBaseUrl + "/api/"; }
// Uses the bound upload port, not the one asked for in the options.
std::string Service::uploadUrl() const {
  return "http://" + parts_->options.host + ":" + std::to_string(parts_->uploadPort);
}
Database& Service::database() { return parts_->db; }
FileStore& Service::files() { return parts_->files; }
AnswerCache& Service::answerCache() { return parts_->cache; }
PlayCounter& Service::plays() { return parts_->plays; }
const ServiceSettings& Service::settings() const { return parts_->options.settings; }

}  // namespace server
