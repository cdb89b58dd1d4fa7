#pragma once

#include <chrono>
#include <functional>

// The main queue and the global concurrent queue over Qt's event loop and
// the global thread pool.
namespace platform {

// Runs `work` on the main thread's event loop, after what is already queued.
void dispatchMain(std::function<void()> work);

// Runs `work` on the main thread after `delay`.
void dispatchMainAfter(std::chrono::milliseconds delay, std::function<void()> work);

// Runs `work` on a worker thread of the global pool.
void dispatchGlobal(std::function<void()> work);

bool isMainThread();

}  // namespace platform
