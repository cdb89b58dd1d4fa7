#pragma once

#include "server/SeedPlan.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace server {

// The files a seed plan needs, made by our own tools in a work folder:
// voice libraries, notes files and backing tracks, and every song sung.
struct SeedMedia {
  struct Voice {
    QString infPath, voicePath;
  };
  struct Tune {
    QString notesPath, bgmPath;
    QByteArray backing;  // the bytes at bgmPath
  };
  std::vector<Voice> voices;      // as the plan's singers
  std::vector<Tune> tunes;        // as the plan's tunes
  std::vector<QByteArray> songs;  // as the plan's songs, M4A
};

// Makes everything in parallel; `singProgram` is the path of tunora-sing.
// Throws std::runtime_error when a tool fails.
SeedMedia makeSeedMedia(const SeedPlan& plan, const QString& workFolder, const QString& singProgram);

}  // namespace server
