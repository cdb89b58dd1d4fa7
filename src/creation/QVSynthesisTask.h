#pragma once

#include "synthesis/QVLirraHelper.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs one request of the synthesis wrapper at a time on a worker thread and
// hands the outcome back on the main thread, exactly once per accepted start.
// No answer within the time-out counts as a failure; an answer that comes
// after the time-out or after cancel() is dropped. A finished file is copied
// to a file of its own (in `copyFolder`, else in a folder that goes with this
// task), because the wrapper writes every result to the same path: a later
// request would overwrite it, and the player keys what it has loaded by path.
class QVSynthesisTask : public QObject {
  Q_OBJECT
 public:
  using Synthesizer = std::function<bool(const QVLirraHelper::Request&, QVLirraHelper::SuccessBlock,
                                         QVLirraHelper::FailBlock)>;

  enum class Result { Succeeded, Refused, Failed };
  struct Outcome {
    Result result = Result::Failed;
    QString path;  // the preview to play, when it succeeded
  };
  using Finished = std::function<void(const Outcome&)>;
  // Told the path of a plain PCM preview of the mix, before the mix itself.
  using Previewed = std::function<void(const QString& path)>;

  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  // The shared synthesis wrapper unless another synthesizer is given; the
  // wrapper then starts loading what its mixes need.
  explicit QVSynthesisTask(Synthesizer synthesizer = {}, std::chrono::milliseconds timeout = kDefaultTimeout,
                           const QString& copyFolder = {}, QObject* parent = nullptr);

  // Removes the last plain PCM preview.
  ~QVSynthesisTask() override;

  // Starts a preview; `finished` runs on the main thread unless cancelled.
  // With `previewed`, a mix is first written as plain PCM to a file of this
  // task's (kept until the next start or the task's end) and `previewed`
  // gets its path on the main thread, unless the task was cancelled or has
  // finished by then.
  void start(const QVLirraHelper::Request& request, Finished finished, Previewed previewed = {});
  // Forgets the running preview; its answer will be dropped.
  void cancel();
  bool isRunning() const { return running_; }

 private:
  void finish(quint64 generation, Outcome outcome);
  void preview(quint64 generation, const QString& path);
  QString keepCopy(const QString& path);
  // A new name in the copy folder: one the player has loaded is never reused.
  QString newFilePath(const QString& suffix) const;

  Synthesizer synthesizer_;
  QTimer timeout_;
  Finished finished_;
  Previewed previewed_;
  quint64 generation_ = 0;
  bool running_ = false;
  QTemporaryDir ownFolder_;
  QString copyFolder_;
  QString lastCopy_;
  QString lastPreview_;
};
