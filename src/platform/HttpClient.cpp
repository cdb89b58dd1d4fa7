#include "platform/HttpClient.h"

#include "platform/CurlSupport.h"

#include <QFileInfo>

#include <memory>

namespace platform {
namespace {

using curl::EasyHandle;
using curl::HeaderList;

struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

int reportUpload(void* callback, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  const auto& progress = *static_cast<const std::function<void(qint64, qint64)>*>(callback);
  if (total > 0) progress(sent, total);
  return 0;
}

HttpResponse perform(CURL* handle, const QString& url, const HttpOptions& options) {
  HttpResponse response;
  const QByteArray address = url.toUtf8();
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, address.constData());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, curl::appendToByteArray);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
  if (options.uploadProgress) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, reportUpload);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &options.uploadProgress);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    response.body.clear();
    response.error = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    return response;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.statusCode);
  return response;
}

HttpResponse failure(const QString& error) {
  HttpResponse response;
  response.error = error;
  return response;
}

}  // namespace

HttpResponse HttpClient::get(const QString& url, const HttpOptions& options) {
  EasyHandle handle = curl::newEasyHandle();
  if (!handle) return failure(QStringLiteral("cannot start a transfer"));
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_MAXREDIRS, 5L);
  return perform(handle.get(), url, options);
}

HttpResponse HttpClient::post(const QString& url, const QByteArray& body, const HttpHeaders& headers,
                              const HttpOptions& options) {
  EasyHandle handle = curl::newEasyHandle();
  if (!handle) return failure(QStringLiteral("cannot start a transfer"));
  HeaderList list;
  for (const auto& [name, value] : headers) {
    const QByteArray line = name + ": " + value;
    list.reset(curl_slist_append(list.release(), line.constData()));
  }
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.constData());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, list.get());
  return perform(handle.get(), url, options);
}

HttpResponse HttpClient::postForm(const QString& url, const std::vector<FormField>& fields,
                                  const HttpOptions& options) {
  EasyHandle handle = curl::newEasyHandle();
  if (!handle) return failure(QStringLiteral("cannot start a transfer"));
  Mime form(curl_mime_init(handle.get()));
  for (const FormField& field : fields) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, field.name.toUtf8().constData());
    if (!field.filePath.isEmpty()) {
      if (!QFileInfo(field.filePath).isReadable()) {
        return failure(QStringLiteral("cannot read %1").arg(field.filePath));
      }
      curl_mime_filedata(part, QFile::encodeName(field.filePath).constData());
    } else {
      curl_mime_data(part, field.value.constData(), static_cast<size_t>(field.value.size()));
    }
    if (!field.fileName.isEmpty()) {
      curl_mime_filename(part, field.fileName.toUtf8().constData());
      curl_mime_type(part, "application/octet-stream");
    }
  }
  curl_easy_setopt(handle.get(), CURLOPT_MIMEPOST, form.get());
  return perform(handle.get(), url, options);
}

}  // namespace platform
