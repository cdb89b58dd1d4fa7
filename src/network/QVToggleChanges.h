#pragma once

#include "platform/Dispatch.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

// Changes of an on/off state that the service keeps for the signed-in user (a
// follow, a vote, a read mark), keyed by the id of what they change.
//
// Taps can come faster than the answers. While changes of one key await
// theirs, every model they touched shows the latest change; once the last
// answer is in, each shows what the service took: the last change it
// accepted, or the state before the first of them. `Before` is what else a
// model needs to show a state (a vote count), as it was before that first
// change. Main thread only.
template <class Model, class Before = std::monostate>
class QVToggleChanges {
 public:
  // Shows `on` on `model`, which showed `wasOn` and `before` before the first
  // change under way.
  using Show = void (*)(Model& model, bool on, bool wasOn, const Before& before);

  explicit QVToggleChanges(Show show) : show_(show) {}
  QVToggleChanges(const QVToggleChanges&) = delete;
  QVToggleChanges& operator=(const QVToggleChanges&) = delete;

  // A change of `model` to `on` goes out. `wasOn` and `before` are what the
  // model showed until now; they count only when no other change of `key` is
  // under way, since the model then shows an answer not yet in.
  void began(const QString& key, const std::shared_ptr<Model>& model, bool on, bool wasOn,
             Before before = {}) {
    platform::requireMainThread("QVToggleChanges::began");
    auto [entry, isFirst] = pending_.try_emplace(key);
    Pending& pending = entry->second;
    if (isFirst) {
      pending.wasOn = wasOn;
      pending.taken = wasOn;
      pending.before = std::move(before);
    }
    ++pending.inFlight;
    pending.models.push_back(model);
    showAll(pending, on);
  }

  // The answer to a change of `key` to `on` is in.
  void answered(const QString& key, bool on, bool taken) {
    platform::requireMainThread("QVToggleChanges::answered");
    const auto found = pending_.find(key);
    if (found == pending_.end()) return;
    Pending& pending = found->second;
    if (taken) pending.taken = on;
    if (--pending.inFlight > 0) return;
    showAll(pending, pending.taken);
    pending_.erase(found);
  }

 private:
  struct Pending {
    int inFlight = 0;
    bool wasOn = false;
    // What the service holds as far as the answers so far tell.
    bool taken = false;
    Before before{};
    std::vector<std::weak_ptr<Model>> models;
  };

  void showAll(const Pending& pending, bool on) const {
    for (const auto& link : pending.models) {
      if (const auto model = link.lock()) show_(*model, on, pending.wasOn, pending.before);
    }
  }

  Show show_;
  std::map<QString, Pending> pending_;
};
