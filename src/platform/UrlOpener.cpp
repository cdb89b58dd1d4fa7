#include "platform/UrlOpener.h"

#include "platform/ChildProcess.h"

#include <QProcess>

#include <mutex>

namespace platform {
namespace {

std::mutex& openerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<UrlOpener>& openerSlot() {
  static std::shared_ptr<UrlOpener> opener = std::make_shared<SystemUrlOpener>();
  return opener;
}

}  // namespace

std::shared_ptr<UrlOpener> UrlOpener::shared() {
  std::lock_guard lock(openerMutex());
  return openerSlot();
}

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener) {
  std::lock_guard lock(openerMutex());
  openerSlot() = std::move(opener);
}

bool SystemUrlOpener::openUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool SystemUrlOpener::canOpenUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  ChildProcess query(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                  QStringLiteral("x-scheme-handler/") + url.scheme()});
  if (!query.waitForFinished(std::chrono::seconds(3)) || query.exitCode() != 0) return false;
  return !query.standardOutput().trimmed().isEmpty();
}

}  // namespace platform
