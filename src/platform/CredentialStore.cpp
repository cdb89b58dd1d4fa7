#include "platform/CredentialStore.h"

#include "platform/PostedCalls.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <future>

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

}  // namespace

// The one thread that drives keychain jobs, with its own event loop. One for
// the whole process, whatever the number of stores: the keychain library
// queues every job on an object of its own that lives on the thread of its
// first job.
class KeychainCredentialStore::JobThread {
 public:
  static JobThread& shared() {
    static JobThread* thread = [] {
      auto* made = new JobThread;
      // Ended while the application still exists, after every worker has
      // been joined.
      qAddPostRoutine([] { delete thread; });
      return made;
    }();
    return *thread;
  }

  struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;  // a read job's secret
  };

  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Makes the job with `make` on the keychain thread, starts it there and
  // hands back how it ended. The caller waits on a future, not in an event
  // loop, so nothing else of its thread runs meanwhile.
  Outcome run(std::function<QKeychain::Job*()> make) {
    if (QThread::currentThread() == &thread_) qFatal("a keychain job waited for on the keychain thread");
    std::promise<Outcome> finished;
    auto outcome = finished.get_future();
    calls_.post([&finished, make = std::move(make)] {
      QKeychain::Job* job = make();
      job->setAutoDelete(true);
      QObject::connect(job, &QKeychain::Job::finished, job, [&finished](QKeychain::Job* done) {
        const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(done);
        finished.set_value({done->error(), read ? read->textData() : QString()});
      });
      job->start();
    });
    return outcome.get();
  }

 private:
  JobThread() {
    thread_.setObjectName(QStringLiteral("keychain"));
    calls_.moveToThread(&thread_);
    thread_.start();
  }
  ~JobThread() {
    thread_.quit();
    thread_.wait();
  }

  QThread thread_;
  PostedCalls calls_;
};

std::shared_ptr<CredentialStore> CredentialStore::shared() {
  std::lock_guard lock(sharedMutex());
  return sharedStore();
}

void CredentialStore::setShared(std::shared_ptr<CredentialStore> store) {
  std::lock_guard lock(sharedMutex());
  sharedStore() = std::move(store);
}

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : service_(std::move(service)), jobs_(&JobThread::shared()) {}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
  {
    std::lock_guard lock(mutex_);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
  }
  const auto outcome = jobs_->run([this, key] {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    return job;
  });
  // Only a clear answer is remembered; an unreachable keychain is asked again.
  if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) return std::nullopt;
  std::optional<QString> secret =
      outcome.error == QKeychain::NoError ? std::optional<QString>(outcome.text) : std::nullopt;
  std::lock_guard lock(mutex_);
  known_[key] = secret;
  return secret;
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret) {
  const auto outcome = jobs_->run([this, key, secret] {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(secret);
    return job;
  });
  const bool written = outcome.error == QKeychain::NoError;
  std::lock_guard lock(mutex_);
  if (written)
    known_[key] = secret;
  else
    known_.erase(key);
  return written;
}

bool KeychainCredentialStore::remove(const QString& key) {
  const auto outcome = jobs_->run([this, key] {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    return job;
  });
  const bool removed = outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound;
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
