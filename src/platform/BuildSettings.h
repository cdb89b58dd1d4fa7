#pragma once

#include <QString>

namespace platform {

// Settings of the build: read once from the settings file (development
// defaults are built in), each value overridable by an environment variable
// "TUNORA_" + the name in upper snake case (apiBaseUrl -> TUNORA_API_BASE_URL).
// Secrets never leave this object except to the code that needs them.
struct BuildSettings {
  QString apiBaseUrl;
  QString apiKey;
  QString apiSecret;
  QString appVersion;
  QString bundleIdentifier;
  QString webBaseUrl;
  QString userAgreementUrl;
  QString pictureBucket;
  QString mediaBucket;
  QString uploadHost;
  QString analyticsKey;
  QString analyticsCollectorUrl;
  QString crashCollectionUrl;
  QString storeIdentifier;
  QString feedbackAddress;
  QString wechatAppKey;
  QString wechatAppSecret;
  QString qqAppKey;
  QString weiboAppKey;
  // The micro-blog's web share page, used where its app is not installed.
  QString weiboShareUrl;
  int windowWidth = 375;
  int windowHeight = 667;

  // The settings of this process, loaded on first use.
  static const BuildSettings& current();

  // Reads the file at `path` (or the built-in defaults when empty) and
  // applies the environment overrides.
  static BuildSettings load(const QString& path = {});

  // "apiBaseUrl" -> "TUNORA_API_BASE_URL".
  static QString environmentName(const QString& name);
};

}  // namespace platform
