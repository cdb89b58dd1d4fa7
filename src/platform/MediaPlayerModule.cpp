/*
 * Builds the player module's loader once, as a function-local static, at its path taken relative
 * to the running program.
 */
#include "platform/MediaPlayerModule.h"

namespace platform {

LoadableModule<MediaPlayerBackend>& mediaPlayerModule() {
  static LoadableModule<MediaPlayerBackend> module(
      "the player module", modulePathBesideProgram(TUNORA_MEDIA_PLAYER_MODULE_FROM_PROGRAM),
      kMediaPlayerModuleEntryName, kMediaPlayerBackendVersion);
  return module;
}

}  // namespace platform
