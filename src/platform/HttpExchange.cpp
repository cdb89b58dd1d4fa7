#include "platform/HttpExchange.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

namespace platform::http {
namespace {

HeaderList headerList(const HttpRequest& request) {
  HeaderList list;
  const auto add = [&list](const char* line) {
    if (curl_slist* grown = curl_slist_append(list.get(), line)) {
      (void)list.release();
      list.reset(grown);
    }
  };
  // One buffer for every line: curl copies each.
  QByteArray line;
  line.reserve(256);
  for (const auto& [name, value] : request.headers) {
    if (sameName(name, "Accept-Encoding")) continue;
    line.truncate(0);
    line.append(name).append(": ").append(value);
    add(line.constData());
  }
  if (request.range && !request.range->validator.isEmpty())
    add(("If-Range: " + request.range->validator).constData());
  // curl would add "Expect: 100-continue" to larger bodies and wait for it.
  add("Expect:");
  return list;
}

// Builds the multipart body; nullopt names the file that cannot be read.
std::optional<QString> addForm(curl_mime* form, const std::vector<FormField>& fields) {
  for (const FormField& field : fields) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, field.name.toUtf8().constData());
    if (!field.filePath.isEmpty()) {
      if (!QFileInfo(field.filePath).isReadable())
        return QStringLiteral("cannot read %1").arg(field.filePath);
      curl_mime_filedata(part, QFile::encodeName(field.filePath).constData());
    } else {
      curl_mime_data(part, field.value.constData(), static_cast<size_t>(field.value.size()));
    }
    if (!field.fileName.isEmpty()) {
      curl_mime_filename(part, field.fileName.toUtf8().constData());
      curl_mime_type(part, "application/octet-stream");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> Exchange::configure() {
  CURL* curl = handle_;
  url_ = request_.url.toUtf8();
  const std::optional<QByteArray> encoding = acceptedEncoding(request_);
  headers_ = headerList(request_);
  curl_easy_setopt(curl, CURLOPT_URL, url_.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer_);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer_);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer_);
  const bool watched = options_.uploadProgress || options_.downloadProgress || options_.isCancelled;
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, watched ? 0L : 1L);

  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options_.totalTimeout.count()));
  const bool idleBound = options_.idleTimeout.count() > 0;
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, idleBound ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   idleBound ? static_cast<long>(options_.idleTimeout.count()) : 0L);
  // A declared length over the limit is refused before any byte is read;
  // the write callback bounds the rest (no length, decoded bodies,
  // resumed files).
  const bool declaredLengthBound = !encoding && !request_.range;
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(declaredLengthBound ? options_.maxBodyBytes : 0));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.followRedirects ? 1L : 0L);
  // Copied by curl; none asks for no decoding.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding ? encoding->constData() : nullptr);
  // A plain range, not CURLOPT_RESUME_FROM: with If-Range a whole 200
  // answer is a valid reply, which the resume option would refuse.
  const QByteArray range = request_.range ? QByteArray::number(request_.range->offset) + '-' : QByteArray();
  curl_easy_setopt(curl, CURLOPT_RANGE, request_.range ? range.constData() : nullptr);

  // Any method option given makes the last one set count.
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  if (!request_.form.empty()) {
    form_.reset(curl_mime_init(curl));
    if (const auto unreadable = addForm(form_.get(), request_.form))
      return Error{Error::Kind::FileError, *unreadable};
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form_.get());
  } else if (request_.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_.body.constData());
  }
  const bool customMethod = request_.method != "GET" && request_.method != "POST";
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customMethod ? request_.method.constData() : nullptr);
  return std::nullopt;
}

}  // namespace platform::http
