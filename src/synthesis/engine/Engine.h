#pragma once

// The singing engine's whole interface: load a voice library and a notes file, bind lyrics,
// synthesize.
#include "synthesis/engine/Lyrics.h"
#include "synthesis/engine/SongScore.h"
#include "synthesis/engine/Synthesis.h"
#include "synthesis/engine/VoiceLibrary.h"
