/*
 * Looks up and replaces headers, matching names case-insensitively through one shared predicate.
 */
#include "network/QVHTTPRequest.h"

#include <algorithm>

namespace {
auto namedLike(const QString& name) {
  // The lambda captures `name` by reference, so it is valid only during the call that passed
  // `name`, as in both uses below.
  return [&name](const std::pair<QString, QString>& header) {
    return header.first.compare(name, Qt::CaseInsensitive) == 0;
  };
}
}  // namespace

// Only the first match is replaced, and it keeps its stored name. For example, setting "accept"
// over "Accept: a" leaves "Accept" with the new value.
void QVHTTPRequest::setHeader(const QString& name, const QString& value) {
  const auto it = std::find_if(headers.begin(), headers.end(), namedLike(name));
  if (it != headers.end()) {
    it->second = value;
  } else {
    headers.emplace_back(name, value);
  }
}

// Gives the value of the first header whose name matches, ignoring case.
std::optional<QString> QVHTTPRequest::header(const QString& name) const {
  const auto it = std::find_if(headers.begin(), headers.end(), namedLike(name));
  return it == headers.end() ? std::nullopt : std::optional<QString>(it->second);
}
