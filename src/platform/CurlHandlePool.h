#pragma once

// Part of the HTTP client's inside: libcurl's types appear only in these
// files, never in the headers the rest of the app includes.

#include "platform/CurlHandles.h"
#include "platform/HttpTransfer.h"

#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace platform::http {

// Idle prepared handles. A handle is taken for one exchange and given back
// afterwards, its options left as they were (the next exchange sets them
// anew) and, outside a multi handle, its open connections kept.
class HandlePool {
 public:
  // `prepare` sets what the owner's transfers share on each handle made.
  explicit HandlePool(std::function<void(CURL*)> prepare = {}) : prepare_(std::move(prepare)) {}

  EasyHandle take() {
    EasyHandle handle;
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        handle = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!handle) {
      handle = newPreparedHandle();
      if (handle && prepare_) prepare_(handle.get());
    }
    if (handle) {
      std::lock_guard lock(mutex_);
      out_.insert(handle.get());
    }
    return handle;
  }

  void giveBack(EasyHandle handle) {
    EasyHandle closing;  // closed with its connection after the lock is let go
    std::lock_guard lock(mutex_);
    out_.erase(handle.get());
    if (closing_.erase(handle.get()) > 0) {
      closing = std::move(handle);
      return;
    }
    idle_.push_back(std::move(handle));
  }

  // Closes the idle handles' connections now, and those of the handles out
  // in transfers when they come back.
  void clear() {
    std::vector<EasyHandle> closing;
    std::lock_guard lock(mutex_);
    closing.swap(idle_);
    closing_.insert(out_.begin(), out_.end());
  }

 private:
  const std::function<void(CURL*)> prepare_;
  std::mutex mutex_;
  std::vector<EasyHandle> idle_;
  std::unordered_set<CURL*> out_;
  std::unordered_set<CURL*> closing_;
};

}  // namespace platform::http
