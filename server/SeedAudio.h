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

// One note per character, eight ticks each (a line's last note twice as
// long), two beats of rest between lines, at `tempo` beats per minute;
// `melody` picks the pitches.
SeedScore scoreFor(const std::vector<SeedLine>& lines, int melody, int tempo = 120);
// The whole tempo at which scoreFor(lines) lasts about `seconds`.
int tempoLasting(const std::vector<SeedLine>& lines, double seconds);
// A tune's timed lyric text with each line's words replaced by `words`, line
// by line (each of the same length as the tune's).
std::string lrcWithWords(const std::string& tuneLrc, const std::vector<SeedLine>& words);
std::string wordsOf(const std::vector<SeedLine>& lines);

// A backing track of `seconds` in M4A, its tone set by `index`: written as
// "backing.m4a" in `workFolder`, and its bytes.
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
