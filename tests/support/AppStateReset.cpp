/*
 * Keeps the registered resets in a multimap ordered by layer and runs them all, lowest layer
 * first.
 */
#include "AppStateReset.h"

#include <map>

namespace tunora::test {
namespace {

// A function-local static exists before any library's static AppStateReset registers into it.
std::multimap<ResetLayer, std::function<void()>>& registeredResets() {
  static std::multimap<ResetLayer, std::function<void()>> resets;
  return resets;
}

}  // namespace

AppStateReset::AppStateReset(ResetLayer layer, std::function<void()> reset) {
  registeredResets().emplace(layer, std::move(reset));
}

void resetAppState() {
  for (const auto& [layer, reset] : registeredResets()) reset();
}

}  // namespace tunora::test
