#pragma once

namespace platform {

// Gives the calling thread a stack of its own for signal handlers, so that a
// thread that ran out of stack can still write its crash report. Threads of
// our own call it when they start; it acts once per thread, and the stack
// goes when the thread ends. A stack set up before (by a sanitizer's runtime)
// is kept.
void useAlternateSignalStack();

}  // namespace platform
