#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace platform {

// Opens a URL outside the app (the desktop's browser or mail program).
// Replaceable so that tests can see what would have been opened.
class UrlOpener {
 public:
  // Posted on the main thread when no outside program could be started for a
  // URL, or the one started gave up on it (no browser installed, say), so
  // that the person learns of it and of the address; kUrlKey holds the URL.
  static inline const QString kOpenFailedNotification = QStringLiteral("UrlOpenerOpenFailedNotification");
  static inline const QString kUrlKey = QStringLiteral("url");

  virtual ~UrlOpener() = default;
  // True when the URL was handed to an outside program.
  virtual bool openUrl(const QUrl& url) = 0;
  // Whether some outside program takes URLs of this kind ("mailto:" needs a
  // mail program). Unless told otherwise, any URL with a scheme is taken.
  virtual bool canOpenUrl(const QUrl& url) { return url.isValid() && !url.scheme().isEmpty(); }

  static std::shared_ptr<UrlOpener> shared();
  static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Hands the URL to xdg-open (no shell involved) and watches it: when it
// cannot start or ends in failure, kOpenFailedNotification tells. Asks
// xdg-mime whether the desktop has a program for the URL's scheme.
class SystemUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
  bool canOpenUrl(const QUrl& url) override;
};

}  // namespace platform
