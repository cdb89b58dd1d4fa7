#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The secure credential store: secrets kept apart from the user defaults.
// Calls block their caller until the store answers, so callers on the main
// thread go through an owner of their own (the signed-in user store writes
// from its own thread); a store that cannot be reached behaves as one that
// holds nothing.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<QString> read(const QString& key) = 0;
  virtual bool write(const QString& key, const QString& secret) = 0;
  virtual bool remove(const QString& key) = 0;

  // The store the app uses: the system keychain unless replaced.
  static std::shared_ptr<CredentialStore> shared();
  static void setShared(std::shared_ptr<CredentialStore> store);
};

// The desktop keychain (Secret Service) through QtKeychain. Every keychain
// job of the process is created, started and finished on one thread with
// its own event loop: the keychain library is not safe to drive from several
// threads, and a caller waits for its answer without running a nested event
// loop. Callable from any thread but that one. What this process read or
// wrote is remembered, since a keychain round trip costs milliseconds.
class KeychainCredentialStore final : public CredentialStore {
 public:
  explicit KeychainCredentialStore(QString service);
  std::optional<QString> read(const QString& key) override;
  bool write(const QString& key, const QString& secret) override;
  bool remove(const QString& key) override;

 private:
  class JobThread;

  QString service_;
  JobThread* jobs_;
  std::mutex mutex_;
  std::map<QString, std::optional<QString>> known_;
};

// A store that lives only as long as the process; for tests and machines
// without a keychain.
class InMemoryCredentialStore final : public CredentialStore {
 public:
  std::optional<QString> read(const QString& key) override;
  bool write(const QString& key, const QString& secret) override;
  bool remove(const QString& key) override;

 private:
  std::mutex mutex_;
  std::map<QString, QString> secrets_;
};

}  // namespace platform
