/*
 * Makes curl handles, initialising libcurl once per process, and collects response bodies.
 */
#include "platform/CurlSupport.h"

#include <mutex>

namespace platform::curl {

EasyHandle newEasyHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return EasyHandle(curl_easy_init());
}

size_t appendToByteArray(char* data, size_t size, size_t count, void* target) {
  static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
  // Returning the full count tells curl that every byte was taken.
  return size * count;
}

}  // namespace platform::curl
