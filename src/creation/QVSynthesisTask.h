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

  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  // The shared synthesis wrapper unless another synthesizer is given.
  explicit QVSynthesisTask(Synthesizer synthesizer = {}, std::chrono::milliseconds timeout = kDefaultTimeout,
                           const QString& copyFolder = {}, QObject* parent = nullptr);

  // Starts a preview; `finished` runs on the main thread unless cancelled.
  void start(const QVLirraHelper::Request& request, Finished finished);
  // Forgets the running preview; its answer will be dropped.
  void cancel();
  bool isRunning() const { return running_; }

 private:
  void finish(quint64 generation, Outcome outcome);
  QString keepCopy(const QString& path);

  Synthesizer synthesizer_;
  QTimer timeout_;
  Finished finished_;
  quint64 generation_ = 0;
  bool running_ = false;
  QTemporaryDir ownFolder_;
  QString copyFolder_;
  QString lastCopy_;
};
