#pragma once

#include <QString>

#include <optional>

// Where requests go and what they are signed with. Taken from the settings of
// the build unless replaced, so that tests and tools can point the request
// layer at a server of their own. The key and secret never leave the request
// layer and are never logged.
struct QVAPISettings {
  QString baseUrl;     // ends in "/"; paths are appended directly
  QString apiKey;      // sent in the "Api-Key" header
  QString apiSecret;   // never sent, only hashed into the signatures
  QString appVersion;  // the short version text

  // The settings in force: the replacement when one is set, else those of
  // the build.
  static QVAPISettings current();
  // Replaces the settings of the build until reset with std::nullopt.
  static void replaceCurrent(std::optional<QVAPISettings> settings);
};
