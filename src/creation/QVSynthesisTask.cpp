/*
 * Runs one synthesis request at a time on the global queue and brings its answer back to the main
 * thread. A generation number, increased by every start and cancel, marks which answers still
 * count. The answer reaches finish only while the task lives, and finish drops any answer whose
 * generation is stale or that arrives after the task has stopped running. A success is copied to a
 * new file in the copy folder before the handler sees it.
 */
#include "creation/QVSynthesisTask.h"

#include "platform/Dispatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

QVSynthesisTask::QVSynthesisTask(Synthesizer synthesizer, std::chrono::milliseconds timeout,
                                 const QString& copyFolder, QObject* parent)
    : QObject(parent),
      synthesizer_(std::move(synthesizer)),
      copyFolder_(copyFolder.isEmpty() ? ownFolder_.path() : copyFolder) {
  if (!synthesizer_) {
    QVLirraHelper::prepareToMix();
    synthesizer_ = [](const QVLirraHelper::Request& request, QVLirraHelper::SuccessBlock success,
                      QVLirraHelper::FailBlock fail) {
      return QVLirraHelper::shared().mixSongWithBGMPath(request, std::move(success), std::move(fail));
    };
  }
  timeout_.setSingleShot(true);
  timeout_.setInterval(timeout);
  // The time-out passes the generation current when it fires, so it always ends the running start.
  connect(&timeout_, &QTimer::timeout, this, [this] { finish(generation_, Outcome{Result::Failed, {}}); });
}

QVSynthesisTask::~QVSynthesisTask() {
  if (!lastPreview_.isEmpty()) QFile::remove(lastPreview_);
}

void QVSynthesisTask::start(const QVLirraHelper::Request& request, Finished finished, Previewed previewed) {
  const quint64 generation = ++generation_;
  finished_ = std::move(finished);
  previewed_ = std::move(previewed);
  running_ = true;
  timeout_.start();

  QPointer<QVSynthesisTask> self(this);
  QVLirraHelper::Request sent = request;
  // A preview is set up only when someone listens and the folder can be made. The last preview
  // file is removed before a new name is taken.
  if (previewed_ && !copyFolder_.isEmpty() && QDir().mkpath(copyFolder_)) {
    if (!lastPreview_.isEmpty()) QFile::remove(lastPreview_);
    lastPreview_ = newFilePath(QStringLiteral("wav"));
    sent.previewPath = lastPreview_;
    sent.previewBlock = [self, generation](const QString& path) {
      platform::onMainThreadWhileAlive(
          self, [generation, path](QVSynthesisTask& task) { task.preview(generation, path); });
    };
  }
  // Answers come from the worker or the wrapper's export thread.
  const auto answer = [self, generation](Outcome outcome) {
    platform::onMainThreadWhileAlive(self, [generation, outcome = std::move(outcome)](QVSynthesisTask& task) {
      task.finish(generation, outcome);
    });
  };
  // The synthesizer is copied into the job, so the worker never reads the task's members.
  platform::dispatchGlobal([synthesizer = synthesizer_, request = std::move(sent), answer] {
    const bool accepted = synthesizer(
        request,
        [answer](const QString& path) {
          answer(Outcome{Result::Succeeded, path});
        },
        [answer](const LirraError&) {
          answer(Outcome{Result::Failed, {}});
        });
    // A refused request answers at once, since neither of its blocks will run.
    if (!accepted) answer(Outcome{Result::Refused, {}});
  });
}

void QVSynthesisTask::cancel() {
  ++generation_;
  running_ = false;
  timeout_.stop();
  finished_ = nullptr;
}

void QVSynthesisTask::finish(quint64 generation, Outcome outcome) {
  // Only the first answer of the running start passes this check; a later success, failure or
  // time-out is dropped.
  if (generation != generation_ || !running_) return;
  running_ = false;
  timeout_.stop();
  if (outcome.result == Result::Succeeded) {
    outcome.path = keepCopy(outcome.path);
    // A success whose copy fails is reported as a failure, so the handler never gets a path it
    // cannot play.
    if (outcome.path.isEmpty()) outcome.result = Result::Failed;
  }
  // The handler is cleared before it runs, so a start made from inside the handler keeps its own
  // handler.
  const Finished finished = std::exchange(finished_, nullptr);
  if (finished) finished(outcome);
}

void QVSynthesisTask::preview(quint64 generation, const QString& path) {
  if (generation != generation_ || !running_ || !previewed_) return;
  previewed_(path);
}

QString QVSynthesisTask::keepCopy(const QString& path) {
  if (copyFolder_.isEmpty() || !QDir().mkpath(copyFolder_)) return {};
  // Only the latest copy is kept on disk. If the copy fails, no path is remembered and an empty
  // one is returned.
  if (!lastCopy_.isEmpty()) QFile::remove(lastCopy_);
  lastCopy_ = newFilePath(QFileInfo(path).suffix());
  if (!QFile::copy(path, lastCopy_)) lastCopy_.clear();
  return lastCopy_;
}

// The name is the current milliseconds since the epoch, then the generation, then the suffix. For
// generation 3 and a wav file, it ends in "-3.wav".
QString QVSynthesisTask::newFilePath(const QString& suffix) const {
  // Named by time as well: a new task must not reuse a name the player has loaded.
  return QDir(copyFolder_)
      .filePath(
          QStringLiteral("%1-%2.%3").arg(QDateTime::currentMSecsSinceEpoch()).arg(generation_).arg(suffix));
}
