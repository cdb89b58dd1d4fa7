#pragma once

#include <QUrl>

#include <memory>

namespace platform {

// Opens a URL outside the app (the desktop's browser or mail program).
// Replaceable so that tests can see what would have been opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the URL was handed to an outside program.
  virtual bool openUrl(const QUrl& url) = 0;

  static std::shared_ptr<UrlOpener> shared();
  static void setShared(std::shared_ptr<UrlOpener> opener);
};

// Hands the URL to xdg-open (no shell involved).
class SystemUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};

}  // namespace platform
