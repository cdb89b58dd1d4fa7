#pragma once

#include "synthesis/AudioError.h"

#include <QString>

// The one shape of a failure of the synthesis layer, handed to a failure
// callback of the wrapper: a domain, an integer code and the description.
// Failures of our own carry the domain "tunora"; export failures carry
// "FFmpeg" and the library's error code. The engine throws only for bugs and
// reports nothing else; the audio module, which links no Qt, reports an
// AudioError, which becomes one of these (fromAudio) where the wrapper meets
// it.
struct LirraError {
  enum Code {
    kExportFailed = 0,
    kUnsingableLyrics = 1,
    kVoiceLibraryUnreadable = 2,
    kNotesUnreadable = 3,
    kTrackNotAdded = 4,
    kVocalNotWritten = 5,     // "temp.wav" could not be written in full
    kSynthesisFailed = 6,     // the engine refused the bound score
    kUnusableSpan = 7,        // start or end is negative or not finite
    kEmptyBackingTrack = 8,   // a whole song over a backing track of (nearly) no audio
    kAudioModuleMissing = 9,  // the library that decodes and encodes the mix cannot be loaded
  };

  QString domain;
  int code = 0;
  QString description;

  // A failed export: FFmpeg's code under "FFmpeg", or kExportFailed for a
  // failure of our own (code 0); the message as the description.
  static LirraError fromAudio(const synthesis::AudioError& failure);

  friend bool operator==(const LirraError&, const LirraError&) = default;
};

inline const QString kLirraErrorDomain = QStringLiteral("tunora");
