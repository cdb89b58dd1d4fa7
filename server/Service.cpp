#include "server/Service.h"

#include "server/Authenticator.h"
#include "server/Database.h"
#include "server/Endpoints.h"
#include "server/FileServing.h"
#include "server/FileStore.h"
#include "server/FormText.h"
#include "server/Router.h"
#include "server/Security.h"
#include "server/Uploads.h"
#include "server/WebPages.h"

#include <QDir>

#include <httplib.h>

#include <stdexcept>
#include <thread>

namespace server {
namespace {

constexpr size_t kMaxApiBody = 1024 * 1024;

void send(httplib::Response& response, const SentAnswer& answer) {
  response.status = answer.status;
  response.set_content(*answer.text, "application/json; charset=utf-8");
}

void sendPage(httplib::Response& response, const WebPage& page) {
  response.status = page.status;
  response.set_content(page.html, "text/html; charset=utf-8");
}

int bindTo(httplib::Server& http, const std::string& host, int port) {
  const int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
  if (bound < 0) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
  return bound;
}

void configure(httplib::Server& http, int threads, size_t maxBody) {
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_keep_alive_max_count(100000);
  // Idle connections close soon, so stopping the service does not wait long for them.
  http.set_keep_alive_timeout(2);
  http.set_payload_max_length(maxBody);
}

}  // namespace

struct Service::Parts {
  Options options;
  Database db;
  FileStore files;
  AnswerCache cache;
  Authenticator authenticator;
  Router router;
  EndpointContext context;
  httplib::Server api;
  httplib::Server upload;
  int apiPort = -1;
  int uploadPort = -1;
  std::thread apiThread;
  std::thread uploadThread;

  explicit Parts(Options given)
      : options(std::move(given)),
        db(options.dataDir + "/tunora.db"),
        files(options.dataDir + "/files"),
        authenticator(db, options.settings, loadOrCreateServerKey(options.dataDir + "/server.key")),
        router(authenticator, cache),
        context{db, options.settings, authenticator, files} {}

  void handleApi(const httplib::Request& request, httplib::Response& response) {
    ApiRequest call;
    call.method = request.method;
    call.path = request.matches[1];
    for (const auto& [name, value] : request.headers) call.headers[lowerCase(name)] = value;
    const auto query = request.target.find('?');
    const std::string queryText =
        query == std::string::npos ? std::string() : request.target.substr(query + 1);
    const bool hasBody = request.method != "GET";
    if (hasBody && !request.body.empty() &&
        request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      return send(response, SentAnswer::of(ApiAnswer::error(codes::kBadRequest, "请求格式错误")));
    }
    const auto params = parseFormText(hasBody ? request.body : queryText);
    if (!params)
      return send(response, SentAnswer::of(ApiAnswer::error(codes::kBadRequest, "请求参数格式错误")));
    call.params = *params;
    send(response, router.handle(call));
  }
};

Service::Service(Options options) {
  if (!QDir().mkpath(QString::fromStdString(options.dataDir))) {
    throw std::runtime_error("cannot create the data folder " + options.dataDir);
  }
  parts_ = std::make_unique<Parts>(std::move(options));
  Parts& p = *parts_;
  configure(p.api, p.options.threads, kMaxApiBody);
  configure(p.upload, p.options.threads / 4 + 1, p.options.settings.maxUploadBytes + 64 * 1024);
  p.apiPort = bindTo(p.api, p.options.host, p.options.apiPort);
  p.uploadPort = bindTo(p.upload, p.options.host, p.options.uploadPort);
  const std::string origin = "http://" + p.options.host + ":" + std::to_string(p.apiPort);
  p.options.settings.fileBaseUrl = origin + "/files/";
  p.options.settings.webBaseUrl = origin;

  addContentEndpoints(p.router, p.context);
  addAccountEndpoints(p.router, p.context);
  addActivityEndpoints(p.router, p.context);
  const auto api = [&p](const httplib::Request& request, httplib::Response& response) {
    p.handleApi(request, response);
  };
  p.api.Get("/api/(.*)", api);
  p.api.Post("/api/(.*)", api);
  p.api.Put("/api/(.*)", api);
  p.api.Delete("/api/(.*)", api);
  p.api.Get("/files/(.*)", [&p](const httplib::Request& request, httplib::Response& response) {
    serveFile(p.files, request.matches[1], request, response);
  });
  // The web site: the page a shared song link opens, and the user agreement.
  p.api.Get("/song/([^/]+)", [&p](const httplib::Request& request, httplib::Response& response) {
    sendPage(response, songPage(p.context, request.matches[1]));
  });
  p.api.Get("/agreement", [](const httplib::Request&, httplib::Response& response) {
    sendPage(response, agreementPage());
  });
  p.upload.Post("/", [&p](const httplib::Request& request, httplib::Response& response) {
    const UploadAnswer answer = acceptUpload(p.db, p.files, p.options.settings, request);
    send(response, SentAnswer::of(ApiAnswer{answer.status, answer.body}));
  });
}

Service::~Service() { stop(); }

void Service::start() {
  parts_->apiThread = std::thread([this] { parts_->api.listen_after_bind(); });
  parts_->uploadThread = std::thread([this] { parts_->upload.listen_after_bind(); });
  while (!parts_->api.is_running() || !parts_->upload.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Service::stop() {
  if (!parts_) return;
  for (auto [http, thread] :
       {std::pair{&parts_->api, &parts_->apiThread}, {&parts_->upload, &parts_->uploadThread}}) {
    if (!thread->joinable()) continue;
    http->stop();
    thread->join();
  }
}

int Service::apiPort() const { return parts_->apiPort; }
int Service::uploadPort() const { return parts_->uploadPort; }
std::string Service::apiBaseUrl() const { return parts_->options.settings.webBaseUrl + "/api/"; }
std::string Service::uploadUrl() const {
  return "http://" + parts_->options.host + ":" + std::to_string(parts_->uploadPort);
}
Database& Service::database() { return parts_->db; }
FileStore& Service::files() { return parts_->files; }
AnswerCache& Service::answerCache() { return parts_->cache; }
const ServiceSettings& Service::settings() const { return parts_->options.settings; }

}  // namespace server
