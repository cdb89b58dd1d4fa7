#pragma once

// Part of the HTTP client's inside: libcurl's types appear only in these
// files, never in the headers the rest of the app includes.

#include "platform/CurlHandles.h"
#include "platform/HttpTransfer.h"
#include "platform/HttpTypes.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace platform::http {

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
  std::optional<Error> configure();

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

}  // namespace platform::http
