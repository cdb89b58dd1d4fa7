#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace platform {

// A program run as a child process and what it writes. Started with
// posix_spawn: the child runs no code of this process between the spawn and
// the program's start, so nothing of ours (allocators, locks, sanitizer
// runtimes) runs in a half-copied process. QProcess forks through clone(),
// inside which clang 14's ThreadSanitizer aborts.
class ChildProcess {
 public:
  // Where the child's standard output and error go: into two buffers of this
  // object, both into the output buffer, or to this process's own.
  enum class Output { Captured, Merged, Forwarded };
  struct Options {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Output output = Output::Captured;
  };

  // Starts `program` (searched in PATH when it has no slash) with `arguments`.
  ChildProcess(const QString& program, const QStringList& arguments, Options options);
  ChildProcess(const QString& program, const QStringList& arguments);
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Why the program could not be started; empty when it was.
  const QString& startError() const { return startError_; }

  static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();

  // Collects the child's output until it ends or `timeout` passes; true when it ended.
  bool waitForFinished(std::chrono::milliseconds timeout = kNoTimeout);
  // Collects the child's output until `ready` holds, the child ends, or
  // `timeout` passes; returns what `ready` says at that point.
  bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout);
  // Asks the child to end (SIGTERM).
  void terminate();

  bool finished() const { return finished_; }
  // True when the child ended by exiting rather than by a signal.
  bool exitedNormally() const { return finished_ && exitedNormally_; }
  // The exit status; -1 until the child exited normally.
  int exitCode() const { return exitedNormally() ? exitCode_ : -1; }
  const QByteArray& standardOutput() const { return output_; }
  const QByteArray& standardError() const { return error_; }

 private:
  void start(const QString& program, const QStringList& arguments, const Options& options);
  // Reads what is ready on the pipes and notes the child's end; false when
  // `until` passed before anything happened.
  bool collect(std::chrono::steady_clock::time_point until);
  void reap();
  static void readInto(int& fd, QByteArray& buffer);

  pid_t pid_ = -1;
  int exitFd_ = -1;  // a pidfd: readable once the child has ended
  int outputFd_ = -1;
  int errorFd_ = -1;
  QString startError_;
  bool finished_ = false;
  bool exitedNormally_ = false;
  int exitCode_ = -1;
  QByteArray output_;
  QByteArray error_;
};

}  // namespace platform
