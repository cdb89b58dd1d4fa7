#pragma once

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

// The main queue and the global concurrent queue over Qt's event loop and
// a WorkerPool of our own.
namespace platform {

// Runs `work` on the main thread's event loop, after what is already queued.
void dispatchMain(std::function<void()> work);

// Runs `work` on the main thread after `delay`.
void dispatchMainAfter(std::chrono::milliseconds delay, std::function<void()> work);

// As above, dropped when `context` is gone by then.
void dispatchMainAfter(QPointer<QObject> context, std::chrono::milliseconds delay,
                       std::function<void()> work);

// Runs `work` on a worker thread of the global pool (see joinWorkerThreads
// in WorkerPool.h).
void dispatchGlobal(std::function<void()> work);

bool isMainThread();

// Stops the program, naming `what`, when called off the main thread. Widgets
// are not thread-safe, and a worker touching one corrupts it only now and
// then; failing at once on every such call finds the fault where it is made.
void requireMainThread(const char* what);

// Runs `work(owner)` on the main thread if `owner` still lives when the call
// comes up there; otherwise the call is dropped. Callable from any thread:
// the weak link is made where the owner is known to live (on the main
// thread, when a request or a job is set up) and looked at only on the main
// thread, where owners are destroyed. A raw pointer carried to a worker could
// dangle before the post is made, so there is no overload for one.
// - A QObject: QPointer<Owner>.
// - An object held by a std::shared_ptr: std::weak_ptr<Owner>.
// - Any other owner keeps an OwnerLifeline member: its link().
template <class Owner, class Work>
void onMainThreadWhileAlive(QPointer<Owner> owner, Work work) {
  dispatchMain([owner = std::move(owner), work = std::move(work)]() mutable {
    if (owner) work(*owner);
  });
}

template <class Owner, class Work>
void onMainThreadWhileAlive(std::weak_ptr<Owner> owner, Work work) {
  dispatchMain([owner = std::move(owner), work = std::move(work)]() mutable {
    if (const auto held = owner.lock()) work(*held);
  });
}

// The links of an OwnerLifeline: `work` gets the owner itself.
template <class Owner, class Work>
void onMainThreadWhileAlive(std::weak_ptr<Owner*> owner, Work work) {
  dispatchMain([owner = std::move(owner), work = std::move(work)]() mutable {
    if (const auto held = owner.lock()) work(**held);
  });
}

// For an owner that is neither a QObject nor held by a std::shared_ptr: a
// member whose links expire when the owner is destroyed (on the main thread).
template <class Owner>
class OwnerLifeline {
 public:
  explicit OwnerLifeline(Owner* owner) : owner_(std::make_shared<Owner*>(owner)) {}
  OwnerLifeline(const OwnerLifeline&) = delete;
  OwnerLifeline& operator=(const OwnerLifeline&) = delete;

  std::weak_ptr<Owner*> link() const { return owner_; }

 private:
  std::shared_ptr<Owner*> owner_;
};

// The same check in builds with thread checks (the dev, asan and tsan
// presets), for state that only the main thread writes; free elsewhere.
inline void assertMainThread(const char* what) {
#ifdef TUNORA_THREAD_CHECKS
  requireMainThread(what);
#else
  (void)what;
#endif
}

}  // namespace platform
