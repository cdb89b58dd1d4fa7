/*
 * Makes seed songs from a fixed set of syllables: a voice library per voice, a note score with
 * matching timed lyric lines, a backing track, and the mixes sung by an external program run in
 * parallel. Scores are measured in ticks, eight per beat: after a lead-in, each line has one note
 * per syllable, its last note twice as long, then a rest.
 */
#include "server/SeedAudio.h"

#include "model/DecimalText.h"
#include "platform/ChildProcess.h"
#include "server/making/NotesFile.h"
#include "server/making/SoundMaking.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace server {
namespace {

constexpr int kTicksPerBeat = 8;
constexpr int kNoteTicks = 8;
constexpr int kRestTicks = 16;
constexpr int kLeadTicks = 16;

QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

std::string seconds(double value) { return shortestDecimalText(value).toStdString(); }

// Ticks from the start of a score to the end of its last line's rest.
int scoreTicks(const std::vector<SeedLine>& lines) {
  // Counts ticks the same way scoreFor lays them out: lines of 3 and 2 syllables give 16 +
  // (4×8+16) + (3×8+16) = 104 ticks.
  int ticks = kLeadTicks;
  for (const SeedLine& line : lines) ticks += int(line.size() + 1) * kNoteTicks + kRestTicks;
  return ticks;
}

}  // namespace

const std::vector<SeedSyllable>& seedSyllables() {
  // Built once; a SeedLine holds indexes into this list.
  static const std::vector<SeedSyllable> syllables = {
      {"我", "wo", "wo3"},       {"们", "men", "men2"},   {"一", "yi", "yi1"},       {"起", "qi", "qi3"},
      {"唱", "chang", "chang4"}, {"歌", "ge", "ge1"},     {"啊", "a", "a1"},         {"你", "ni", "ni3"},
      {"爱", "ai", "ai4"},       {"天", "tian", "tian1"}, {"心", "xin", "xin1"},     {"风", "feng", "feng1"},
      {"花", "hua", "hua1"},     {"月", "yue", "yue4"},   {"光", "guang", "guang1"}, {"海", "hai", "hai3"},
      {"山", "shan", "shan1"},   {"星", "xing", "xing1"}, {"梦", "meng", "meng4"},   {"来", "lai", "lai2"},
  };
  return syllables;
}

void makeVoiceLibrary(const SeedVoice& voice, const QString& folder) {
  std::vector<soundmaking::Recording> recordings;
  for (const SeedSyllable& syllable : seedSyllables()) {
    // Each recording is named after its syllable's placeholder with "_1" appended and spoken at
    // the voice's pitch.
    recordings.push_back({std::string(syllable.pinyin) + "_1", syllable.spoken, voice.pitch, 140});
  }
  QDir().mkpath(folder + "/work");
  soundmaking::writeVoiceLibrary(recordings, QDir(folder), QDir(folder + "/work"), voice.espeakVoice);
}

QByteArray zipFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
  // The folder and the archive in it are removed when this returns, so the bytes are read back
  // first.
  const QTemporaryDir folder;
  if (!folder.isValid()) throw std::runtime_error("cannot create a temporary folder");
  const QString path = folder.filePath("sound.zip");
  zipFile zip = zipOpen(path.toLocal8Bit().constData(), APPEND_STATUS_CREATE);
  if (!zip) throw std::runtime_error("cannot create " + path.toStdString());
  for (const auto& [name, bytes] : files) {
    zip_fileinfo info{};  // a fixed date keeps the archive the same on every seed
    info.tmz_date.tm_year = 2026;
    info.tmz_date.tm_mday = 1;
    const bool written =
        zipOpenNewFileInZip(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
        zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
        zipCloseFileInZip(zip) == ZIP_OK;
    if (!written) {
      // The archive is closed before throwing so its handle is not left open.
      zipClose(zip, nullptr);
      throw std::runtime_error("cannot write " + path.toStdString());
    }
  }
  zipClose(zip, nullptr);
  return readAll(path);
}

SeedScore scoreFor(const std::vector<SeedLine>& lines, int melody, int tempo) {
  const double ticksPerSecond = tempo / 60.0 * kTicksPerBeat;
  static const int kMelodies[][8] = {{31, 29, 27, 29, 31, 33, 31, 29},
                                     {33, 31, 29, 31, 28, 29, 31, 33},
                                     {29, 31, 33, 34, 33, 31, 29, 31},
                                     {31, 33, 31, 29, 27, 29, 31, 31}};
  // The melody number picks one of four tables by remainder, and note c of line l takes entry (c +
  // l) mod 8, shifting the tune by one step per line.
  const int* pitches = kMelodies[melody % 4];
  std::vector<soundmaking::Note> notes;
  std::ostringstream lrc;
  int tick = kLeadTicks;
  for (size_t l = 0; l < lines.size(); ++l) {
    const size_t first = notes.size();
    const int startTick = tick;
    for (size_t c = 0; c < lines[l].size(); ++c) {
      soundmaking::Note note;
      note.placeholder = seedSyllables()[lines[l][c]].pinyin;
      note.start = tick;
      note.length = c + 1 == lines[l].size() ? kNoteTicks * 2 : kNoteTicks;
      note.row = pitches[(c + l) % 8];
      tick += note.length;
      notes.push_back(note);
    }
    if (l > 0) lrc << '\n';
    // Each lyric line is "[start end first count]" then its characters, times in seconds at
    // tempo/60×8 ticks per second, first being the index of the line's first note.
    lrc << '[' << seconds(startTick / ticksPerSecond) << ' ' << seconds(tick / ticksPerSecond) << ' ' << first
        << ' ' << lines[l].size() << ']' << wordsOf({lines[l]});
    tick += kRestTicks;
  }
  // The length adds one second after the last rest.
  return {soundmaking::notesFileText(tempo, notes), lrc.str(), tick / ticksPerSecond + 1};
}

int tempoLasting(const std::vector<SeedLine>& lines, double wantedSeconds) {
  // Solves for the tempo that fits the score into wantedSeconds: 104 ticks in 13 seconds is 8
  // ticks per second, 60 beats a minute; the result is at least 1.
  return std::max(1, int(std::lround(scoreTicks(lines) / wantedSeconds * 60 / kTicksPerBeat)));
}

std::string wordsOf(const std::vector<SeedLine>& lines) {
  std::string words;
  for (const SeedLine& line : lines) {
    for (const int index : line) words += seedSyllables()[index].character;
  }
  return words;
}

std::string lrcWithWords(const std::string& tuneLrc, const std::vector<SeedLine>& words) {
  std::istringstream in(tuneLrc);
  std::ostringstream out;
  std::string line;
  for (size_t l = 0; std::getline(in, line); ++l) {
    if (l > 0) out << '\n';
    // Keeps each line up to and including its first ']' and appends the characters of the matching
    // entry of words, which needs at least as many entries as tuneLrc has lines.
    out << line.substr(0, line.find(']') + 1) << wordsOf({words[l]});
  }
  return out.str();
}

QByteArray makeBacking(double seconds, int index, const QString& workFolder) {
  static const double kRoots[] = {110, 123.47, 130.81, 146.83, 164.81, 98};
  // The index picks one of six roots by remainder; files go to fixed names in workFolder, so
  // concurrent calls need separate folders.
  const double root = kRoots[index % 6];
  QDir().mkpath(workFolder);
  const QString wav = workFolder + "/backing.wav";
  const QString m4a = workFolder + "/backing.m4a";
  soundmaking::writeBackingWave(wav, seconds, root, root * 1.5);
  soundmaking::encodeAudio(wav, m4a, "aac");
  return readAll(m4a);
}

std::vector<QByteArray> singAll(const QString& singProgram, const std::vector<SingJob>& jobs) {
  const auto sing = [&singProgram](const SingJob& job) {
    QDir().mkpath(job.workFolder);
    platform::ChildProcess process(
        singProgram, {"--inf", job.infPath, "--voice", job.voicePath, "--notes", job.notesPath, "--bgm",
                      job.bgmPath, "--lyrics", job.lyrics, "--whole", "--data-dir", job.workFolder});
    // A start failure or non-zero exit throws, carrying the start error and the program's error
    // output.
    if (!process.waitForFinished() || process.exitCode() != 0) {
      throw std::runtime_error("tunora-sing failed: " + process.startError().toStdString() +
                               process.standardError().toStdString());
    }
    return readAll(job.workFolder + "/mix.m4a");
  };
  // Each worker takes the next job until none is left.
  std::vector<QByteArray> results(jobs.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // next++ is atomic, so each index goes to exactly one worker and results needs no lock.
    for (size_t i = next++; i < jobs.size(); i = next++) results[i] = sing(jobs[i]);
  };
  std::vector<std::future<void>> workers;
  // hardware_concurrency() may answer 0, so at least two workers run.
  for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency()); ++w) {
    workers.push_back(std::async(std::launch::async, work));
  }
  // get() rethrows the first failing job's exception in worker order; the remaining std::async
  // futures wait for their workers when destroyed.
  for (auto& worker : workers) worker.get();
  return results;
}

}  // namespace server
