#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The secure credential store: secrets kept apart from the user defaults.
// Calls block until the store answers; a store that cannot be reached
// behaves as one that holds nothing.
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

// The desktop keychain (Secret Service) through QtKeychain. What this process
// read or wrote is remembered, since a keychain round trip costs milliseconds
// and the signed-in user's token is needed for every request.
class KeychainCredentialStore final : public CredentialStore {
 public:
  explicit KeychainCredentialStore(QString service);
  std::optional<QString> read(const QString& key) override;
  bool write(const QString& key, const QString& secret) override;
  bool remove(const QString& key) override;

 private:
  QString service_;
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
