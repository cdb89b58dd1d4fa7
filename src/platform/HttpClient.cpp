/*
 * Implements the shared client: perform takes a curl handle from the pool, configures and runs one
 * Exchange on it, then returns the handle, so later calls reuse its connection. get, post and
 * postForm only build an HttpRequest and call perform.
 */
#include "platform/HttpClient.h"

#include "platform/CurlHandlePool.h"
#include "platform/HttpExchange.h"
#include "platform/HttpTransfer.h"
#include "platform/HttpTransferLoop.h"

#include <utility>

namespace platform {

using http::EasyHandle;
using http::Exchange;
using http::failedResponse;

// Names are compared with http::sameName and the first match wins; an absent header gives nullopt
// rather than an empty value.
std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (http::sameName(key, name)) return value;
  }
  return std::nullopt;
}

class HttpClient::Pool : public http::HandlePool {};

HttpClient::HttpClient() : pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
  // A function-local static is built once, on first use, even when several threads call at once.
  static HttpClient client;
  return client;
}

void HttpClient::closeIdleConnections() {
  pool_->clear();
  HttpTransferLoop::closeIdleConnectionsOfAll();
}

HttpResponse HttpClient::perform(const HttpRequest& request, const HttpOptions& options) {
  EasyHandle handle = pool_->take();
  // Without a handle nothing is sent and the failure comes back as Transport.
  if (!handle) return failedResponse(Error::Kind::Transport, QStringLiteral("cannot start a transfer"));
  HttpResponse response;
  {
    Exchange exchange(handle.get(), request, options);
    // A refusal from configure, such as an unreadable form file, skips the transfer itself.
    if (auto refused = exchange.configure()) {
      response.error = std::move(refused);
    } else {
      response = exchange.finish(curl_easy_perform(handle.get()));
    }
  }
  pool_->giveBack(std::move(handle));
  return response;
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
