/*
 * Clears the upper halves of the wide vector registers on x86 processors that have AVX; other
 * targets get an empty function.
 */
#include "synthesis/VectorUnitState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace synthesis {

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("avx"))) void zeroUpperHalves() { _mm256_zeroupper(); }

}  // namespace

void clearUpperVectorState() {
  // Tested once, on the first call.
  static const bool hasWideRegisters = __builtin_cpu_supports("avx");
  if (hasWideRegisters) zeroUpperHalves();
}

#else

void clearUpperVectorState() {}

#endif

}  // namespace synthesis
