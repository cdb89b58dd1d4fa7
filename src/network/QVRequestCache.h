#pragma once

#include "network/QVAPIParams.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The last "result" of each distinct request, kept as a file in the
// documents folder. The file is named by the lower-case hexadecimal MD5 of
// the path followed by a rendering of the request's own parameters, holds the
// raw JSON result, is replaced whole on every save and never deleted.
class QVRequestCache {
 public:
  QVRequestCache(QString apiPath, const QVAPIParams& params);

  // The cached result, or nullopt when there is none or it cannot be read.
  std::optional<nlohmann::json> load() const;
  // Replaces the cached result; false when it could not be written.
  bool save(const nlohmann::json& result) const;

  const QString& filePath() const { return filePath_; }

  // Removes every cached result, as on a fresh install; tests start each
  // case so.
  static void removeAll();

  // The text the file name is hashed from; equal parameter sets always
  // render the same.
  static QString cacheKey(const QString& apiPath, const QVAPIParams& params);

 private:
  QString filePath_;
};
