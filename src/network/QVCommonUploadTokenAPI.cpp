/*
 * Always sends "bucket", even when it is empty, and adds "path" only when one is set.
 */
#include "network/QVCommonUploadTokenAPI.h"

QVAPIParams QVCommonUploadTokenAPI::params() const {
  QVAPIParams params{{QStringLiteral("bucket"), bucket}};
  if (path) params.emplace(QStringLiteral("path"), *path);
  return params;
}
