/*
 * Gives each thread that calls useAlternateSignalStack, once per thread, an alternate signal stack
 * of 64 KiB, or SIGSTKSZ if that is larger. The stack is disabled again when the thread's
 * thread_local object is destroyed.
 */
#include "platform/SignalStack.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <vector>

namespace platform {
namespace {

// Room for the crash handler and the C library calls it makes.
constexpr std::size_t kStackBytes = 64 * 1024;

class AlternateSignalStack {
 public:
  AlternateSignalStack() {
    stack_t current{};
    // When a stack is already enabled, memory_ stays empty, so the destructor leaves that stack
    // alone.
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    memory_.resize(std::max<std::size_t>(kStackBytes, SIGSTKSZ));
    stack_t stack{};
    stack.ss_sp = memory_.data();
    stack.ss_size = memory_.size();
    // Cleared on failure so that the destructor does not disable a stack this object never set.
    if (::sigaltstack(&stack, nullptr) != 0) memory_.clear();
  }
  ~AlternateSignalStack() {
    if (memory_.empty()) return;
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    ::sigaltstack(&disabled, nullptr);
  }
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  std::vector<char> memory_;
};

}  // namespace

void useAlternateSignalStack() { thread_local const AlternateSignalStack stack; }

}  // namespace platform
