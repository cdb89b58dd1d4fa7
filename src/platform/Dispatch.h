#pragma once

#include <chrono>
#include <functional>

class QObject;

// The main queue and the global concurrent queue over Qt's event loop and
// a WorkerPool of our own.
namespace platform {

// Runs `work` on the main thread's event loop, after what is already queued.
void dispatchMain(std::function<void()> work);

// As above, but the call is dropped when `context` (an object of the main
// thread) is destroyed before it runs. `context` must be alive when this is
// called; a worker that cannot promise that posts without a context and
// checks on the main thread instead.
void dispatchMain(const QObject* context, std::function<void()> work);

// Runs `work` on the main thread after `delay`.
void dispatchMainAfter(std::chrono::milliseconds delay, std::function<void()> work);

// As above, dropped when `context` is gone by then (same rule as dispatchMain).
void dispatchMainAfter(const QObject* context, std::chrono::milliseconds delay, std::function<void()> work);

// Runs `work` on a worker thread of the global pool (see joinWorkerThreads
// in WorkerPool.h).
void dispatchGlobal(std::function<void()> work);

bool isMainThread();

// Stops the program, naming `what`, when called off the main thread. Widgets
// are not thread-safe, and a worker touching one corrupts it only now and
// then; failing at once on every such call finds the fault where it is made.
void requireMainThread(const char* what);

}  // namespace platform
