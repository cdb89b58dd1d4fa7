#pragma once

#include <QString>
#include <QVariantMap>

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct Notification {
  QString name;
  std::any object;
  QVariantMap userInfo;
};

// A named-notification centre. Observers are called on the poster's thread.
// addObserver returns a token; the observation ends when the token is
// destroyed, so an observer cannot outlive its owner.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  class Observation {
   public:
    Observation() = default;
    ~Observation();
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

   private:
    friend class NotificationCenter;
    Observation(NotificationCenter* center, quint64 id) : center_(center), id_(id) {}
    void reset();
    NotificationCenter* center_ = nullptr;
    quint64 id_ = 0;
  };

  static NotificationCenter& defaultCenter();

  [[nodiscard]] Observation addObserver(const QString& name, Handler handler);
  void post(const QString& name, std::any object = {}, QVariantMap userInfo = {});

 private:
  struct Entry {
    quint64 id;
    QString name;
    std::shared_ptr<Handler> handler;
  };
  void remove(quint64 id);

  std::mutex mutex_;
  std::vector<Entry> entries_;
  quint64 nextId_ = 1;
};

}  // namespace platform
