#pragma once

// libcurl pieces shared by the adapters that wrap it. Include only from their
// .cpp files, so curl's types stay out of public headers.

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

namespace platform::curl {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// A new transfer handle (null when curl cannot make one); the first call also
// initialises curl for the process, from whichever thread comes first.
EasyHandle newEasyHandle();

// CURLOPT_WRITEFUNCTION that appends to the QByteArray given as
// CURLOPT_WRITEDATA.
size_t appendToByteArray(char* data, size_t size, size_t count, void* target);

}  // namespace platform::curl
