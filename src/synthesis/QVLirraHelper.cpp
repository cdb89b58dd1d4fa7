/*
 * Runs a sing-and-mix request. mixSongWithBGMPath admits one request at a time and synthesizes the
 * lyrics over a notes file into temp.wav on the caller's thread. It then builds a composition of
 * the backing track and that vocal, and exports it to mix.m4a on a new thread. pathsMutex_ guards
 * the folder and paths, while exportMutex_ guards the export threads, their running count and the
 * condition variable. Early failures reach failBlock on the requesting thread; export results
 * arrive on the export thread.
 */
#include "synthesis/QVLirraHelper.h"

#include "platform/FilePlaces.h"
#include "platform/SignalStack.h"
#include "synthesis/AudioComposition.h"
#include "synthesis/AudioModule.h"
#include "synthesis/LyricsText.h"
#include "synthesis/VectorUnitState.h"
#include "synthesis/WaveWriter.h"
#include "synthesis/engine/Engine.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace {

using synthesis::AudioComposition;
using synthesis::AudioError;

LirraError tunoraError(LirraError::Code code, const QString& description) {
  return LirraError{kLirraErrorDomain, code, description};
}

// QFile::encodeName yields the file system's local 8-bit form, which the engine and the audio
// layer take as std::string.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

constexpr double kShortestBackingSeconds = 0.01;  // one frame of the engine

constexpr int32_t kRangeBeyondTheFile = -4;  // the loaders' code for a missing first note line

// Says why the notes loader answered `code`: an unreadable file, a song too long, or a note line the
// request reaches that is missing or unusable (negative times, scales beyond their bound).
QString notesFailure(int32_t code, const QVLirraHelper::Request& request) {
  if (code == engine::kSongTooLong) {
    return QStringLiteral("the notes file %1 lasts longer than 20 minutes or holds too many notes")
        .arg(request.songPath);
  }
  // Codes above -4, other than kSongTooLong, are file-level failures. From -4 downward the code
  // counts note lines past rangeLocation.
  if (code > kRangeBeyondTheFile) {
    return QStringLiteral("cannot load the notes file %1").arg(request.songPath);
  }
  const int64_t line = int64_t{request.rangeLocation} + (kRangeBeyondTheFile - code);
  return QStringLiteral("note line %1 of %2 is missing or unusable").arg(line).arg(request.songPath);
}

// Clears the busy flag however a request ends.
class MixingGuard {
 public:
  // The guard is made only after tryEnter succeeded, so a refused caller never clears the flag
  // held by another request.
  explicit MixingGuard(synthesis::BusyFlag& flag) : flag_(flag) {}
  ~MixingGuard() { flag_.leave(); }
  MixingGuard(const MixingGuard&) = delete;
  MixingGuard& operator=(const MixingGuard&) = delete;

 private:
  synthesis::BusyFlag& flag_;
};

}  // namespace

QVLirraHelper& QVLirraHelper::shared() {
  static QVLirraHelper instance;
  return instance;
}

// If the destructor runs on one of the export threads, that thread is detached, because a thread
// joining itself throws.
QVLirraHelper::~QVLirraHelper() {
  waitForExports();
  for (auto& thread : exportThreads_) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

// Only starts the module load; nothing waits for it here.
void QVLirraHelper::prepareToMix() { synthesis::AudioModule::loadSharedInBackground(); }

void QVLirraHelper::setDataFolder(const QString& folder) {
  std::lock_guard lock(pathsMutex_);
  dataFolder_ = folder;
}

// The lock is released before asking FilePlaces. An empty folder, never set or set empty, means
// the platform default.
QString QVLirraHelper::dataFolder() const {
  {
    std::lock_guard lock(pathsMutex_);
    if (!dataFolder_.isEmpty()) return dataFolder_;
  }
  return platform::FilePlaces::dataFolder();
}

QString QVLirraHelper::mixSongPath() const {
  std::lock_guard lock(pathsMutex_);
  return mixSongPath_;
}

QString QVLirraHelper::tempMusicPath() const {
  std::lock_guard lock(pathsMutex_);
  return tempMusicPath_;
}

bool QVLirraHelper::mixSongWithBGMPath(const Request& request, SuccessBlock successBlock,
                                       FailBlock failBlock) {
  // A second caller is answered false at once instead of waiting. The guard below clears the flag
  // on every return.
  if (!isMixing_.tryEnter()) return false;
  MixingGuard guard(isMixing_);
  // The previous export still reads "temp.wav" and writes "mix.m4a".
  waitForExports();

  // dataFolder takes pathsMutex_ itself, so it is read before the lock below is taken.
  const QString folder = dataFolder();
  {
    std::lock_guard lock(pathsMutex_);
    mixSongPath_ = folder + QStringLiteral("/mix.m4a");
    tempMusicPath_ = folder + QStringLiteral("/temp.wav");
  }
  // Neither an earlier request's mix nor its vocal may pass for this one's.
  QFile::remove(mixSongPath());
  QFile::remove(tempMusicPath());

  // A synthesis failure goes to failBlock, but the call still returns true because the request was
  // accepted.
  if (auto failure = createTempMusicWitLyrics(request)) {
    if (failBlock) failBlock(*failure);
    return true;
  }
  mixWithBackingTrack(request, successBlock, failBlock);
  return true;
}

std::optional<LirraError> QVLirraHelper::createTempMusicWitLyrics(const Request& request) {
  // These checks come first because the span later becomes the mix offset and length.
  if (!std::isfinite(request.startTime) || !std::isfinite(request.endTime) || request.startTime < 0 ||
      request.endTime < 0) {
    return tunoraError(
        LirraError::kUnusableSpan,
        QStringLiteral("the span %1 s to %2 s cannot be sung").arg(request.startTime).arg(request.endTime));
  }
  if (!synthesis::isSingableLyrics(request.lyrics)) {
    return tunoraError(LirraError::kUnsingableLyrics,
                       QStringLiteral("the lyrics hold characters other than 一 to 龥"));
  }
  const synthesis::VoiceLibraryCache::Library voice =
      voiceLibraries_.library(localPath(request.infPath), localPath(request.voicePath));
  // An empty Library means the voice could not be loaded from these paths.
  if (!voice) {
    return tunoraError(LirraError::kVoiceLibraryUnreadable,
                       QStringLiteral("cannot load the voice library %1").arg(request.infPath));
  }
  std::vector<std::string> syllables;
  syllables.reserve(request.lyrics.size());
  // One syllable per character, in order, so syllables lines up with the lyric characters.
  for (const QChar character : request.lyrics) {
    std::string syllable;
    engine::engineCharacterToPinyin(QString(character).toStdString(), syllable);
    syllables.push_back(std::move(syllable));
  }
  const std::string songPath = localPath(request.songPath);
  // The end is computed in 64 bits, so a range ending past INT32_MAX is detected instead of
  // wrapping. Such a range leaves loaded at -4, which is reported as its first note line missing.
  const int64_t rangeEnd = int64_t(request.rangeLocation) + request.rangeLength;
  engine::SongScorePtr score(new engine::SongScore);
  int32_t loaded = kRangeBeyondTheFile;
  // A zero length loads the whole notes file.
  if (request.rangeLength == 0) {
    loaded = engine::songLoad(*score, songPath);
  } else if (rangeEnd <= std::numeric_limits<int32_t>::max()) {
    loaded = engine::songLoadRange(*score, songPath, request.rangeLocation, static_cast<int32_t>(rangeEnd));
  }
  if (loaded != 1) return tunoraError(LirraError::kNotesUnreadable, notesFailure(loaded, request));
  synthesis::WaveWriter writer(localPath(tempMusicPath()));
  // The engine calls back only while it synthesizes, so the writer outlives every call.
  engine::engineSetLyrics(score.get(), voice.get(), syllables,
                          [&writer](const int16_t* samples, int32_t count, int32_t position, int32_t total) {
                            return writer.appendWaveSamples(samples, count, position, total);
                          });
  synthesis::clearUpperVectorState();
  const int32_t sung = engine::synthesizeSong(*score, renderWorkspace_);
  // The writer is closed before any check, so the file is complete or can be removed. A refused
  // score is checked first and reports kSynthesisFailed even if writing also failed.
  writer.close();
  if (sung != 1) {
    QFile::remove(tempMusicPath());
    return tunoraError(LirraError::kSynthesisFailed,
                       QStringLiteral("the engine could not sing the notes file %1").arg(request.songPath));
  }
  if (writer.failed()) {
    QFile::remove(tempMusicPath());
    return tunoraError(LirraError::kVocalNotWritten,
                       QStringLiteral("cannot write the vocal %1").arg(tempMusicPath()));
  }
  return std::nullopt;
}

void QVLirraHelper::mixWithBackingTrack(const Request& request, const SuccessBlock& successBlock,
                                        const FailBlock& failBlock) {
  const QString& bgmPath = request.bgmPath;
  const double startTime = request.startTime;
  const double endTime = request.endTime;
  const bool isWhole = request.isWhole;
  // An empty or reversed span without isWhole leaves nothing to mix. Here temp.wav alone is the
  // result, reported synchronously; for example start 5 and end 5.
  if (!(startTime < endTime) && !isWhole) {
    if (successBlock) successBlock(tempMusicPath());
    return;
  }
  // Without the audio module nothing can be decoded; that, not the first
  // track, is what the caller needs to hear about.
  const auto codecs = synthesis::AudioModule::shared().codecs();
  if (const auto* missing = std::get_if<AudioError>(&codecs)) {
    if (failBlock) {
      failBlock(tunoraError(LirraError::kAudioModuleMissing, QString::fromStdString(missing->message)));
    }
    return;
  }
  double duration = endTime - startTime;
  // With isWhole and endTime 0, the span is the backing track's length from startTime. A failed
  // probe leaves duration 0, so addTrack fails later with kTrackNotAdded rather than
  // kEmptyBackingTrack.
  if (isWhole && endTime == 0) {
    const auto info = synthesis::probeAudioFile(localPath(bgmPath));
    duration = std::holds_alternative<synthesis::AudioFileInfo>(info)
                   ? std::get<synthesis::AudioFileInfo>(info).duration
                   : 0.0;
    // A backing track of (nearly) nothing would cut the vocal to nothing.
    if (std::holds_alternative<synthesis::AudioFileInfo>(info) && duration < kShortestBackingSeconds) {
      if (failBlock) {
        failBlock(
            tunoraError(LirraError::kEmptyBackingTrack,
                        QStringLiteral("the backing track %1 holds no audio to sing over").arg(bgmPath)));
      }
      return;
    }
  }
  // The backing track is read from startTime and the vocal from 0, both for the same duration.
  auto composed = composition(bgmPath, startTime, duration);
  if (auto* failure = std::get_if<LirraError>(&composed)) {
    if (failBlock) failBlock(*failure);
    return;
  }
  // The preview is written synchronously, before the export thread starts.
  if (!request.previewPath.isEmpty()) writePreview(request, duration);
  startExport(std::move(std::get<std::unique_ptr<AudioComposition>>(composed)), mixSongPath(), successBlock,
              failBlock);
}

std::variant<std::unique_ptr<AudioComposition>, LirraError> QVLirraHelper::composition(
    const QString& bgmPath, double start, double duration) const {
  auto composition = std::make_unique<AudioComposition>();
  // The first failure stops the loop and is returned, and the partly built composition is
  // discarded with it.
  for (const auto& [path, from] : {std::pair{bgmPath, start}, std::pair{tempMusicPath(), 0.0}}) {
    if (auto failure = setUpAndAddAudioAtPath(path, *composition, from, duration)) return *failure;
  }
  return composition;
}

// The preview reads the tracks once more: the export's composition stays
// untouched, so the M4A is the same whether a preview was made or not.
void QVLirraHelper::writePreview(const Request& request, double duration) const {
  auto composed = composition(request.bgmPath, request.startTime, duration);
  auto* preview = std::get_if<std::unique_ptr<AudioComposition>>(&composed);
  // exportWav answers a failure as a set optional, so a failed preview skips previewBlock and
  // reports nothing.
  if (!preview || (*preview)->exportWav(localPath(request.previewPath))) return;
  if (request.previewBlock) request.previewBlock(request.previewPath);
}

std::optional<LirraError> QVLirraHelper::setUpAndAddAudioAtPath(const QString& path,
                                                                AudioComposition& composition, double start,
                                                                double duration) {
  if (auto failure = composition.addTrack(localPath(path), start, duration)) {
    return tunoraError(
        LirraError::kTrackNotAdded,
        QStringLiteral("cannot add a track for %1: %2").arg(path, QString::fromStdString(failure->message)));
  }
  return std::nullopt;
}

void QVLirraHelper::startExport(std::unique_ptr<AudioComposition> composition, const QString& outputPath,
                                SuccessBlock successBlock, FailBlock failBlock) {
  std::vector<std::thread> finished;
  std::unique_lock lock(exportMutex_);
  // Every earlier export has finished (or is the one whose callback made this
  // request); their threads are collected outside the lock.
  for (auto& thread : exportThreads_) {
    // Moved-out threads become non-joinable and are erased next. Only the current thread's own
    // entry, if it has one, stays in the list.
    if (thread.get_id() != std::this_thread::get_id()) finished.push_back(std::move(thread));
  }
  std::erase_if(exportThreads_, [](const std::thread& thread) { return !thread.joinable(); });
  // Counted before the thread starts, so a waitForExports call right after this sees the export as
  // running.
  ++runningExports_;
  exportThreads_.emplace_back([this, composition = std::move(composition), outputPath,
                               successBlock = std::move(successBlock),
                               failBlock = std::move(failBlock)]() mutable {
    platform::useAlternateSignalStack();
    auto failure = composition->exportM4a(localPath(outputPath));
    // Freeing the composition first closes its sources and the writer before the caller hears of
    // the result.
    composition.reset();
    if (failure) {
      if (failBlock) failBlock(LirraError::fromAudio(*failure));
    } else if (successBlock) {
      successBlock(outputPath);
    }
    // The count drops only after the callback returns, so waiters also wait for the callback. A
    // request made from the callback still sees this export counted, which waitForExports allows
    // for.
    std::lock_guard lock(exportMutex_);
    --runningExports_;
    exportFinished_.notify_all();
  });
  lock.unlock();
  // Joined outside the lock, so an export thread that still takes exportMutex_ at its end never
  // waits on this one.
  for (auto& thread : finished) thread.join();
}

void QVLirraHelper::waitForExports() {
  std::unique_lock lock(exportMutex_);
  // A request made from an export's callback runs on that export's thread:
  // waiting there would never end, and its file is complete already.
  const bool onExportThread =
      std::any_of(exportThreads_.begin(), exportThreads_.end(),
                  [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
  // For example, a request from the callback of the only running export sees runningExports_ at 1
  // and returns at once.
  exportFinished_.wait(lock, [&] { return runningExports_ <= (onExportThread ? 1 : 0); });
}
