#include "platform/CredentialStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CredentialStore>& sharedStore() {
  static std::shared_ptr<CredentialStore> store = std::make_shared<KeychainCredentialStore>("Tunora");
  return store;
}

// QtKeychain jobs are asynchronous; a local event loop makes them blocking on
// whichever thread asks (worker threads of the pool have no loop of their own).
bool runJob(QKeychain::Job& job) {
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.setAutoDelete(false);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}

}  // namespace

std::shared_ptr<CredentialStore> CredentialStore::shared() {
  std::lock_guard lock(sharedMutex());
  return sharedStore();
}

void CredentialStore::setShared(std::shared_ptr<CredentialStore> store) {
  std::lock_guard lock(sharedMutex());
  sharedStore() = std::move(store);
}

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
  {
    std::lock_guard lock(mutex_);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
  }
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(key);
  const bool found = runJob(job);
  // Only a clear answer is remembered; an unreachable keychain is asked again.
  if (!found && job.error() != QKeychain::EntryNotFound) return std::nullopt;
  std::optional<QString> secret = found ? std::optional<QString>(job.textData()) : std::nullopt;
  std::lock_guard lock(mutex_);
  known_[key] = secret;
  return secret;
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret) {
  QKeychain::WritePasswordJob job(service_);
  job.setKey(key);
  job.setTextData(secret);
  const bool written = runJob(job);
  std::lock_guard lock(mutex_);
  if (written)
    known_[key] = secret;
  else
    known_.erase(key);
  return written;
}

bool KeychainCredentialStore::remove(const QString& key) {
  QKeychain::DeletePasswordJob job(service_);
  job.setKey(key);
  const bool removed = runJob(job) || job.error() == QKeychain::EntryNotFound;
  std::lock_guard lock(mutex_);
  if (removed)
    known_[key] = std::nullopt;
  else
    known_.erase(key);
  return removed;
}

std::optional<QString> InMemoryCredentialStore::read(const QString& key) {
  std::lock_guard lock(mutex_);
  const auto found = secrets_.find(key);
  if (found == secrets_.end()) return std::nullopt;
  return found->second;
}

bool InMemoryCredentialStore::write(const QString& key, const QString& secret) {
  std::lock_guard lock(mutex_);
  secrets_[key] = secret;
  return true;
}

bool InMemoryCredentialStore::remove(const QString& key) {
  std::lock_guard lock(mutex_);
  secrets_.erase(key);
  return true;
}

}  // namespace platform
