/*
 * Gives libcurl its C callbacks and prepares easy handles for transfers. newPreparedHandle sets
 * the allowed protocols and the redirect bound, and points curl's body, header and progress
 * callbacks at onBody, onHeader and onProgress. Each callback casts its user pointer to a Transfer
 * and forwards to it. An exception thrown there is caught and recorded through noteException, and
 * the callback then returns a value that makes curl end the transfer.
 */
#include "platform/HttpTransfer.h"

#include <exception>

namespace platform::http {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kAllowedProtocols = "http,https";

size_t onBody(char* data, size_t size, size_t count, void* transfer) noexcept {
  auto* self = static_cast<Transfer*>(transfer);
  try {
    return self->receiveBody(data, size * count);
  } catch (const std::exception& error) {
    self->noteException(error.what());
  } catch (...) {
    self->noteException("unknown exception");
  }
  // Returning 0 instead of the byte count makes curl end the transfer with a write error.
  return 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* transfer) noexcept {
  try {
    static_cast<Transfer*>(transfer)->receiveHeader(data, size * count);
    // The whole count is claimed as taken, so curl goes on reading headers.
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
    // A nonzero result aborts the transfer, so keepGoing returning false, as after isCancelled,
    // gives 1.
    return static_cast<Transfer*>(transfer)->keepGoing(downloadTotal, downloaded, uploadTotal, uploaded) ? 0
                                                                                                         : 1;
  } catch (const std::exception& error) {
    static_cast<Transfer*>(transfer)->noteException(error.what());
  } catch (...) {
    static_cast<Transfer*>(transfer)->noteException("unknown exception");
  }
  // 1 aborts the transfer after a caught exception.
  return 1;
}

}  // namespace

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

std::optional<QByteArray> acceptedEncoding(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    // Only the first matching header counts, whatever its case.
    if (sameName(name, "Accept-Encoding")) return value;
  }
  return std::nullopt;
}

HttpResponse failedResponse(Error::Kind kind, const QString& message) {
  HttpResponse response;
  response.error = Error{kind, message};
  return response;
}

// What every transfer of a handle shares, set once when the handle is made.
EasyHandle newPreparedHandle() {
  EasyHandle handle = newEasyHandle();
  // A null handle goes back unchanged for the caller to treat as a failure.
  if (!handle) return handle;
  CURL* curl = handle.get();
  // Stops curl from using signals, as libcurl needs when it runs on threads other than the main
  // one.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  // Redirects keep to the same protocols, so none can lead to another scheme.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  return handle;
}

}  // namespace platform::http
