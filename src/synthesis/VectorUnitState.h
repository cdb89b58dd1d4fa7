#pragma once

namespace synthesis {

// Code that ran on a thread before (some libraries' wide vector routines) can leave the upper halves
// of the x86 vector registers marked in use. Until they are cleared every scalar floating-point
// instruction of the engine pays for it: one line's synthesis took 17 ms instead of 4 ms. Clears
// them where the processor has them; elsewhere does nothing.
void clearUpperVectorState();

}  // namespace synthesis
