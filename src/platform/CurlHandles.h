#pragma once

// Part of the HTTP client's inside: libcurl's types appear only in these
// files, never in the headers the rest of the app includes.

#include <curl/curl.h>

#include <memory>

namespace platform::http {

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

// Once per process, before the first handle.
void initialiseCurl();
EasyHandle newEasyHandle();

}  // namespace platform::http
