#pragma once

#include <QString>

// An error handed to a failure callback of the synthesis wrapper. Failures of
// our own carry the domain "tunora"; export failures carry "FFmpeg" and the
// library's error code.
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
};

inline const QString kLirraErrorDomain = QStringLiteral("tunora");
