#pragma once

#include "platform/LoadableModule.h"
#include "platform/MediaPlayerBackend.h"

namespace platform {

// The media back end installed with the program: it lies at the same place
// relative to the program in the build tree and in an installation. Loaded
// on the first call of its interface().
LoadableModule<MediaPlayerBackend>& mediaPlayerModule();

}  // namespace platform
