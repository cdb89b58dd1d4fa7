/*
 * Turns a seed plan into files in a work folder. Voice libraries are started on their own threads
 * first, and each tune's notes file and backing track are made in parallel with them. Songs are
 * sung only once every voice and backing exists. The voice and tune vectors keep the plan's order,
 * so a song's `singer` and `tune` indices reach straight into them. Songs are sung longest first,
 * and the results are put back into the plan's song order.
 */
#include "server/SeedMedia.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <future>
#include <numeric>
#include <stdexcept>

namespace server {
namespace {

// One task per singer, returned as futures in the plan's singer order; the caller must get() them
// all before any song is sung.
std::vector<std::future<SeedMedia::Voice>> startVoices(const SeedPlan& plan, const QDir& work) {
  std::vector<std::future<SeedMedia::Voice>> jobs;
  for (const SingerPlan& singer : plan.singers) {
    const QString folder = work.filePath(QString::fromStdString(singer.id));
    // The folder and voice are captured by value because the task runs on another thread after
    // this iteration's locals are gone.
    jobs.push_back(std::async(std::launch::async, [folder, voice = singer.voice] {
      makeVoiceLibrary(voice, folder);
      return SeedMedia::Voice{folder + "/inf.n", folder + "/voice.n"};
    }));
  }
  return jobs;
}

// Each tune's notes file written, and its backing track made beside it.
std::vector<SeedMedia::Tune> makeTunes(const SeedPlan& plan, const QDir& work) {
  std::vector<SeedMedia::Tune> tunes;
  std::vector<std::future<QByteArray>> backings;
  for (size_t t = 0; t < plan.tunes.size(); ++t) {
    const TunePlan& tune = plan.tunes[t];
    const QString folder = work.filePath(QString::fromStdString(tune.id));
    // The folder must exist before the notes file is opened and before makeBacking writes
    // backing.m4a into it.
    QDir().mkpath(folder);
    // The backing bytes stay empty here; they are filled from the futures once every backing has
    // been started.
    tunes.push_back({folder + "/notes.txt", folder + "/backing.m4a", {}});
    QFile notes(tunes.back().notesPath);
    if (!notes.open(QIODevice::WriteOnly) || notes.write(tune.score.notes.c_str()) < 0) {
      throw std::runtime_error("cannot write " + tunes.back().notesPath.toStdString());
    }
    // The index t picks the backing's tone, so each tune sounds different.
    backings.push_back(std::async(std::launch::async, [seconds = tune.score.seconds, t, folder] {
      return makeBacking(seconds, int(t), folder);
    }));
  }
  // get() waits in tune order and rethrows any exception from makeBacking.
  for (size_t t = 0; t < tunes.size(); ++t) tunes[t].backing = backings[t].get();
  return tunes;
}

// Every song sung, the longest first so that they do not end the seed alone.
std::vector<QByteArray> singSongs(const SeedPlan& plan, const std::vector<SeedMedia::Voice>& voices,
                                  const std::vector<SeedMedia::Tune>& tunes, const QDir& work,
                                  const QString& singProgram) {
  // The indices are sorted by tune length, longest first; the stable sort keeps plan order among
  // equal lengths. For example, songs lasting 30, 220 and 30 seconds are sung in the order 1, 0,
  // 2.
  std::vector<size_t> order(plan.songs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto seconds = [&](size_t s) { return plan.tunes[plan.songs[s].tune].score.seconds; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return seconds(a) > seconds(b); });
  std::vector<SingJob> jobs;
  for (const size_t s : order) {
    const SongPlan& song = plan.songs[s];
    const SeedMedia::Voice& voice = voices[song.singer];
    const SeedMedia::Tune& tune = tunes[song.tune];
    jobs.push_back({voice.infPath, voice.voicePath, tune.notesPath, tune.bgmPath,
                    QString::fromStdString(wordsOf(song.words)),
                    work.filePath(QString::fromStdString("sing/" + song.id))});
  }
  std::vector<QByteArray> sung = singAll(singProgram, jobs);
  std::vector<QByteArray> songs(plan.songs.size());
  // sung[j] belongs to song order[j]; in the example above, sung[0] goes to songs[1].
  for (size_t j = 0; j < order.size(); ++j) songs[order[j]] = std::move(sung[j]);
  return songs;
}

}  // namespace

SeedMedia makeSeedMedia(const SeedPlan& plan, const QString& workFolder, const QString& singProgram) {
  const QDir work(workFolder);
  auto voiceJobs = startVoices(plan, work);
  SeedMedia media;
  media.tunes = makeTunes(plan, work);
  // The voices are joined only after the tunes are done, so voice building overlaps writing notes
  // and making backings.
  for (auto& job : voiceJobs) media.voices.push_back(job.get());
  media.songs = singSongs(plan, media.voices, media.tunes, work, singProgram);
  return media;
}

}  // namespace server
