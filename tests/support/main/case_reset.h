#pragma once

namespace tunora::test {

// Before each test case: lets work the last case posted to the main thread
// run, deletes the objects it left for deferred deletion, and brings the
// app-wide state back to a fresh start (AppStateReset.h).
void resetBeforeEachCase();

}  // namespace tunora::test
