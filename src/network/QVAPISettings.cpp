/*
 * Gives the settings in force: a replacement set under a mutex, so tests may swap it from any
 * thread, or else those of the build.
 */
#include "network/QVAPISettings.h"

#include "platform/BuildSettings.h"

#include <mutex>

namespace {
std::mutex replacementMutex;
std::optional<QVAPISettings> replacement;
}  // namespace

QVAPISettings QVAPISettings::current() {
  {
    std::lock_guard lock(replacementMutex);
    // The copy is made while the lock is still held, so a concurrent replaceCurrent cannot change
    // it halfway.
    if (replacement) return *replacement;
  }
  const auto& build = platform::BuildSettings::current();
  return {build.apiBaseUrl, build.apiKey, build.apiSecret, build.appVersion};
}

void QVAPISettings::replaceCurrent(std::optional<QVAPISettings> settings) {
  std::lock_guard lock(replacementMutex);
  replacement = std::move(settings);
}
