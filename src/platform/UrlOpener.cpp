#include "platform/UrlOpener.h"

#include "platform/ChildProcess.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <memory>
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

void reportOpenFailed(const QUrl& url) {
  dispatchMain([url] {
    NotificationCenter::defaultCenter().post(UrlOpener::kOpenFailedNotification, {},
                                             {{UrlOpener::kUrlKey, url}});
  });
}

// xdg-open ends at once with an error when the desktop has no program for the
// URL, and otherwise runs the program (a browser may keep it running while its
// window is open). It is looked at until it ends; if the app quits first, it is
// ended with the app and whatever it started runs on.
void reportIfItFails(std::shared_ptr<ChildProcess> opener, const QUrl& url) {
  dispatchMain([opener = std::move(opener), url] {
    auto* look = new QTimer(QCoreApplication::instance());
    QObject::connect(look, &QTimer::timeout, look, [look, opener, url] {
      if (!opener->waitForFinished(std::chrono::milliseconds(1))) return;
      look->deleteLater();
      if (opener->exitCode() != 0) reportOpenFailed(url);
    });
    look->start(std::chrono::milliseconds(100));
  });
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
  auto opener = std::make_shared<ChildProcess>(
      QStringLiteral("xdg-open"), QStringList{url.toString(QUrl::FullyEncoded)},
      ChildProcess::Options{QProcessEnvironment::systemEnvironment(), ChildProcess::Output::Forwarded});
  if (!opener->started()) {
    reportOpenFailed(url);
    return false;
  }
  reportIfItFails(std::move(opener), url);
  return true;
}

bool SystemUrlOpener::canOpenUrl(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  ChildProcess query(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                  QStringLiteral("x-scheme-handler/") + url.scheme()});
  if (!query.waitForFinished(std::chrono::seconds(3)) || query.exitCode() != 0) return false;
  return !query.standardOutput().trimmed().isEmpty();
}

}  // namespace platform
