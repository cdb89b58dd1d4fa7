#pragma once

// App-wide state (the shared objects behind shared()/current(), the user
// defaults, the request cache) outlives a test case in the one process that
// runs a suite. Each library the tests link registers how its part goes back
// to a fresh start; the test entry points run all of them before every case,
// so no case leans on what an earlier one left behind, in any order.

#include <functional>

namespace tunora::test {

// The order resets run in: lower layers first, so that a higher layer's
// reset (forgetting the signed-in user) already works on fresh lower ones.
enum class ResetLayer { Platform, PlatformUi, Core, Kit, Making };

// Registers `reset` at static initialisation; one object per library.
class AppStateReset {
 public:
  AppStateReset(ResetLayer layer, std::function<void()> reset);
};

// Runs every registered reset, lowest layer first.
void resetAppState();

}  // namespace tunora::test
