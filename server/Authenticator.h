#pragma once

#include "server/ApiTypes.h"
#include "server/Database.h"
#include "server/ServiceSettings.h"
#include "server/Views.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace server {

// Who a request comes from.
struct Caller {
  std::optional<Viewer> viewer;  // a valid session, if any
  bool sentUserHeaders = false;  // user headers came but did not check out when `viewer` is empty
  std::string deviceKey;
};

// Checks the request signature and the session signature, with the same
// signing code the app's request layer uses. The database keeps only a
// random nonce per session; its token is HMAC-SHA-256(server key, nonce), so
// the tokens cannot be read from the database alone. (The user signature is
// keyed with the token itself, so the server must be able to make it again:
// a one-way hash of the token could not be checked against it.)
class Authenticator {
 public:
  Authenticator(Database& db, const ServiceSettings& settings, QByteArray serverKey);

  // Refuses (ApiError 401) a request whose key, signature or timestamp does
  // not check out; otherwise says who sent it.
  Caller authenticate(const ApiRequest& request) const;
  // Whether the request's key, signature and timestamp check out (the
  // first half of authenticate(), without the database).
  bool isSigned(const ApiRequest& request) const;
  // The caller as far as it is known without checking a session: its
  // device, and whether it offered one.
  static Caller withoutSession(const ApiRequest& request);

  struct Session {
    std::string token;
    double expire = 0;
  };
  // A new session for `userId` on `deviceKey`, stored inside the caller's
  // write transaction.
  Session startSession(Connection& db, const std::string& userId, const std::string& deviceKey) const;

 private:
  std::optional<Viewer> checkUser(const std::string& userId, const std::string& deviceKey,
                                  const std::string& signature, const std::string& timestamp) const;
  std::string tokenOf(const std::string& nonce) const;

  Database& db_;
  const ServiceSettings& settings_;
  QByteArray serverKey_;
};

}  // namespace server
