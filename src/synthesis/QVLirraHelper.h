#pragma once

#include "synthesis/BusyFlag.h"
#include "synthesis/LirraError.h"
#include "synthesis/VoiceLibraryCache.h"
#include "synthesis/engine/NoteRenderer.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace synthesis {
class AudioComposition;
}

// Sings lyrics with a voice library over a notes file into "temp.wav", then
// mixes that vocal with the tune's backing track into "mix.m4a". Both files lie
// in the data folder and are overwritten by every request.
class QVLirraHelper {
 public:
  using SuccessBlock = std::function<void(const QString& path)>;
  using FailBlock = std::function<void(const LirraError& error)>;
  using PreviewBlock = std::function<void(const QString& path)>;

  struct Request {
    QString bgmPath;
    QString lyrics;         // characters 一 to 龥 only
    int rangeLocation = 0;  // first note line
    int rangeLength = 0;    // number of note lines; 0 sings the whole notes file
    double startTime = 0;   // seconds of the backing track
    double endTime = 0;
    bool isWhole = false;
    QString infPath;
    QString voicePath;
    QString songPath;
    // When set, a mix is first written to this path as plain PCM (WAV), and
    // previewBlock is told, on the caller's thread, before the M4A is
    // encoded: something to play while the export runs. A preview that
    // cannot be written is skipped; the M4A still comes.
    QString previewPath;
    PreviewBlock previewBlock;
  };

  static QVLirraHelper& shared();
  ~QVLirraHelper();
  QVLirraHelper(const QVLirraHelper&) = delete;
  QVLirraHelper& operator=(const QVLirraHelper&) = delete;

  // Answers false at once while another request is being carried out. Else
  // synthesizes and mixes on the caller's thread, answers true, and calls at
  // most one of the callbacks: from the caller's thread when the request fails
  // before the export or needs no mix, else from the export's own thread.
  // A request waits for a still-running export of an earlier one to finish.
  bool mixSongWithBGMPath(const Request& request, SuccessBlock successBlock, FailBlock failBlock);

  // Loads what a mix needs (FFmpeg) on a worker thread, so that the first mix
  // does not wait for it. Screens that will ask for mixes call it as they open.
  static void prepareToMix();

  // Where "temp.wav" and "mix.m4a" go; empty means the app's data folder.
  void setDataFolder(const QString& folder);

  QString mixSongPath() const;
  QString tempMusicPath() const;
  bool isMixing() const { return isMixing_.isBusy(); }

 private:
  QVLirraHelper() = default;

  std::optional<LirraError> createTempMusicWitLyrics(const Request& request);
  // The mix steps, once the vocal is written.
  void mixWithBackingTrack(const Request& request, const SuccessBlock& successBlock,
                           const FailBlock& failBlock);
  // The backing track from `start` for `duration` with the vocal, both from time 0.
  std::variant<std::unique_ptr<synthesis::AudioComposition>, LirraError> composition(const QString& bgmPath,
                                                                                     double start,
                                                                                     double duration) const;
  void writePreview(const Request& request, double duration) const;
  static std::optional<LirraError> setUpAndAddAudioAtPath(const QString& path,
                                                          synthesis::AudioComposition& composition,
                                                          double start, double duration);
  void startExport(std::unique_ptr<synthesis::AudioComposition> composition, const QString& outputPath,
                   SuccessBlock successBlock, FailBlock failBlock);
  void waitForExports();
  QString dataFolder() const;

  synthesis::BusyFlag isMixing_;
  synthesis::VoiceLibraryCache voiceLibraries_;  // the last singer, kept for the next line
  engine::RenderWorkspace renderWorkspace_;      // used by one synthesis at a time, under isMixing_

  mutable std::mutex pathsMutex_;
  QString dataFolder_;
  QString mixSongPath_;
  QString tempMusicPath_;

  std::mutex exportMutex_;
  std::condition_variable exportFinished_;
  int runningExports_ = 0;
  std::vector<std::thread> exportThreads_;
};
