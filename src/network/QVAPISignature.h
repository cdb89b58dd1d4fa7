#pragma once

#include <QString>

// The two request signatures, shared by the request layer that makes them and
// the stand-in service that checks them. Neither covers the method, the path
// or the parameters.
namespace QVAPISignature {

// "Api-Token": MD5 of secret + API key + short version + timestamp.
QString apiToken(const QString& secret, const QString& apiKey, const QString& appVersion,
                 const QString& timestamp);

// "Api-User-Token": MD5 of secret + user id + device key + session token +
// timestamp.
QString userToken(const QString& secret, const QString& userId, const QString& deviceKey,
                  const QString& sessionToken, const QString& timestamp);

}  // namespace QVAPISignature
