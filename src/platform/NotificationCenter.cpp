/*
 * Keeps observers as id-tagged entries in a list guarded by a mutex. addObserver hands back an
 * Observation token that holds the id, and the token removes its entry when it is reset, assigned
 * over or destroyed. post copies the matching handlers' shared pointers under the lock, then calls
 * them after releasing it.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter::Observation::~Observation() { reset(); }

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : center_(std::exchange(other.center_, nullptr)), id_(std::exchange(other.id_, 0)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    reset();
    center_ = std::exchange(other.center_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void NotificationCenter::Observation::reset() {
  if (center_ != nullptr) center_->remove(id_);
  center_ = nullptr;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Observation NotificationCenter::addObserver(const QString& name, Handler handler) {
  std::lock_guard lock(mutex_);
  const quint64 id = nextId_++;
  // Handlers are held by shared_ptr, so one copied out by post stays alive even if its observation
  // ends meanwhile.
  entries_.push_back({id, name, std::make_shared<Handler>(std::move(handler))});
  return Observation(this, id);
}

void NotificationCenter::post(const QString& name, std::any object, QVariantMap userInfo) {
  std::vector<std::shared_ptr<Handler>> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (entry.name == name) handlers.push_back(entry.handler);
    }
  }
  // Handlers run unlocked so that they may post or observe in turn.
  const Notification notification{name, std::move(object), std::move(userInfo)};
  for (const auto& handler : handlers) (*handler)(notification);
}

void NotificationCenter::remove(quint64 id) {
  std::lock_guard lock(mutex_);
  // Ids come from a counter that only grows, so this erases at most one entry.
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

}  // namespace platform
