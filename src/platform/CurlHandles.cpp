/*
 * Sets up libcurl once per process, on whichever thread asks first, then makes each handle.
 */
#include "platform/CurlHandles.h"

#include <mutex>

namespace platform::http {

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EasyHandle newEasyHandle() {
  initialiseCurl();
  return EasyHandle(curl_easy_init());
}

}  // namespace platform::http
