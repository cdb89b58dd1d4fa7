#pragma once

#include "server/Authenticator.h"
#include "server/Database.h"
#include "server/FileStore.h"
#include "server/PlayCounter.h"
#include "server/Router.h"
#include "server/ServiceSettings.h"

namespace server {

// What the endpoint groups work with.
struct EndpointContext {
  Database& db;
  const ServiceSettings& settings;
  const Authenticator& authenticator;
  FileStore& files;
  PlayCounter& plays;
};

// A handler of the form handler(context, call) as a route handler.
inline Handler withContext(EndpointContext& context, ApiAnswer (*handler)(EndpointContext&, const Call&)) {
  return [&context, handler](const Call& call) { return handler(context, call); };
}

// Public reads: config, tunes, singers, songs, bullets, events, users.
void addContentEndpoints(Router& router, EndpointContext& context);
// Sign-in, profile, follows, notices and upload tokens.
void addAccountEndpoints(Router& router, EndpointContext& context);
// Device registration, publishing, bullets, votes, reports, tune requests.
void addActivityEndpoints(Router& router, EndpointContext& context);

}  // namespace server
