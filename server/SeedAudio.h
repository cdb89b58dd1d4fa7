#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace server {

// One syllable the seed voices can sing: a character and its pinyin.
struct SeedSyllable {
  const char* character;
  const char* pinyin;  // toneless, as the engine looks it up
  const char* spoken;  // with its tone digit, as espeak-ng says it
};

// The syllables every seed voice records; seed lyrics use only these.
const std::vector<SeedSyllable>& seedSyllables();

// A seed voice: an espeak-ng voice variant and pitch.
struct SeedVoice {
  QString espeakVoice;
  int pitch = 50;
};

// The files of a voice library ("inf.n", "voice.n") made in `folder`.
void makeVoiceLibrary(const SeedVoice& voice, const QString& folder);

// A zip holding the given files at its top level, as the client unpacks it.
QByteArray zipFiles(const std::vector<std::pair<QString, QByteArray>>& files);

// One lyric line of a seed tune: its characters (indices into the syllables).
using SeedLine = std::vector<int>;

// A tune's notes file, timed lyric text and length.
struct SeedScore {
  std::string notes;
  std::string lrc;
  double seconds = 0;  // length of the backing track
};

// One note per character, eight ticks each at 120 bpm, a rest between
// lines; `melody` picks the pitches.
SeedScore scoreFor(const std::vector<SeedLine>& lines, int melody);
// The timed lyric text of `score` sung with other words of the same lengths.
std::string lrcWithWords(const std::vector<SeedLine>& tuneLines, const std::vector<SeedLine>& words);
std::string wordsOf(const std::vector<SeedLine>& lines);

// A backing track of `seconds` in M4A, its tone set by `index`.
QByteArray makeBacking(double seconds, int index, const QString& workFolder);

// What tunora-sing needs to sing one song.
struct SingJob {
  QString infPath, voicePath, notesPath, bgmPath;
  QString lyrics;
  QString workFolder;
};

// Sings and mixes every job with tunora-sing, several at once; the M4A
// bytes in job order. Throws std::runtime_error when one fails.
std::vector<QByteArray> singAll(const QString& singProgram, const std::vector<SingJob>& jobs);

}  // namespace server
