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
    synthesizer_ = [](const QVLirraHelper::Request& request, QVLirraHelper::SuccessBlock success,
                      QVLirraHelper::FailBlock fail) {
      return QVLirraHelper::shared().mixSongWithBGMPath(request, std::move(success), std::move(fail));
    };
  }
  timeout_.setSingleShot(true);
  timeout_.setInterval(timeout);
  connect(&timeout_, &QTimer::timeout, this, [this] { finish(generation_, Outcome{Result::Failed, {}}); });
}

void QVSynthesisTask::start(const QVLirraHelper::Request& request, Finished finished) {
  const quint64 generation = ++generation_;
  finished_ = std::move(finished);
  running_ = true;
  timeout_.start();

  QPointer<QVSynthesisTask> self(this);
  // Answers come from the worker or the wrapper's export thread.
  const auto answer = [self, generation](Outcome outcome) {
    platform::onMainThreadWhileAlive(self, [generation, outcome = std::move(outcome)](QVSynthesisTask& task) {
      task.finish(generation, outcome);
    });
  };
  platform::dispatchGlobal([synthesizer = synthesizer_, request, answer] {
    const bool accepted = synthesizer(
        request,
        [answer](const QString& path) {
          answer(Outcome{Result::Succeeded, path});
        },
        [answer](const LirraError&) {
          answer(Outcome{Result::Failed, {}});
        });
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
  if (generation != generation_ || !running_) return;
  running_ = false;
  timeout_.stop();
  if (outcome.result == Result::Succeeded) {
    outcome.path = keepCopy(outcome.path);
    if (outcome.path.isEmpty()) outcome.result = Result::Failed;
  }
  const Finished finished = std::exchange(finished_, nullptr);
  if (finished) finished(outcome);
}

QString QVSynthesisTask::keepCopy(const QString& path) {
  if (copyFolder_.isEmpty() || !QDir().mkpath(copyFolder_)) return {};
  if (!lastCopy_.isEmpty()) QFile::remove(lastCopy_);
  // Named by time as well: a new task must not reuse a name the player has loaded.
  lastCopy_ = QDir(copyFolder_)
                  .filePath(QStringLiteral("%1-%2.%3")
                                .arg(QDateTime::currentMSecsSinceEpoch())
                                .arg(generation_)
                                .arg(QFileInfo(path).suffix()));
  if (!QFile::copy(path, lastCopy_)) lastCopy_.clear();
  return lastCopy_;
}
