/*
 * Computes both signatures as one MD5 over the pieces fed in order without separators, which gives
 * the digest of their plain concatenation.
 */
#include "network/QVAPISignature.h"

#include "network/QVAPIHelper.h"

namespace QVAPISignature {

QString apiToken(const QString& secret, const QString& apiKey, const QString& appVersion,
                 const QString& timestamp) {
  return QVAPIHelper::md5({secret, apiKey, appVersion, timestamp});
}

QString userToken(const QString& secret, const QString& userId, const QString& deviceKey,
                  const QString& sessionToken, const QString& timestamp) {
  return QVAPIHelper::md5({secret, userId, deviceKey, sessionToken, timestamp});
}

}  // namespace QVAPISignature
