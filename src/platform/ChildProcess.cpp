/*
 * Runs a program through posix_spawnp and gathers its output by polling. When output is captured,
 * start() wires the child's stdout and stderr to non-blocking pipes. It also tries to open a pidfd
 * for the child's exit. waitUntil() calls collect() in a loop: each round polls the pipes and the
 * pidfd, drains what is readable and tries a non-blocking waitpid. The destructor kills and reaps
 * a child still running and closes every descriptor left open.
 */
#include "ChildProcess.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Owned file descriptors closed on every way out of start().
struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except the copies dup2 makes onto its stdout and
    // stderr. So once the parent closes its write ends, the child's exit is what ends the pipes.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    // Only the read end is made non-blocking, so readInto can drain it without stalling. If this
    // fails, both descriptors stay set and the destructor closes them.
    return fcntl(read, F_SETFL, O_NONBLOCK) == 0;
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  int takeRead() { return std::exchange(read, -1); }
  ~Pipe() {
    closeWrite();
    if (read >= 0) close(read);
  }
};

// argv or envp for posix_spawn: the strings and the null-ended pointers to them.
class CStrings {
 public:
  explicit CStrings(const QStringList& strings) {
    for (const QString& string : strings) bytes_.push_back(QFile::encodeName(string));
    for (QByteArray& bytes : bytes_) pointers_.push_back(bytes.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<QByteArray> bytes_;
  std::vector<char*> pointers_;
};

}  // namespace

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments, Options options) {
  start(program, arguments, options);
}

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments)
    : ChildProcess(program, arguments, Options{}) {}

ChildProcess::~ChildProcess() {
  // SIGKILL cannot be caught, so the blocking reap that follows returns, and no zombie is left
  // behind.
  if (started() && !finished_) {
    kill(pid_, SIGKILL);
    reap();
  }
  for (int fd : {exitFd_, outputFd_, errorFd_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::start(const QString& program, const QStringList& arguments, const Options& options) {
  Pipe output, error;
  const bool captured = options.output != Output::Forwarded;
  // On failure pid_ stays -1, so started() is false, and the Pipe destructors close whatever did
  // open.
  if (captured && (!output.open() || !error.open())) {
    startError_ = QStringLiteral("cannot make a pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captured) {
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    // With Merged, stderr also goes to the output pipe. The error pipe is still made: the child
    // never gets its write end, so its read end reports end of file once closed below, and
    // readInto then drops it.
    const int errorTarget = options.output == Output::Merged ? output.write : error.write;
    posix_spawn_file_actions_adddup2(&actions, errorTarget, STDERR_FILENO);
  }
  CStrings argv(QStringList{program} + arguments);
  CStrings envp(options.environment.toStringList());
  const QByteArray path = QFile::encodeName(program);
  // posix_spawnp reports failure through its return value rather than errno, which is why status
  // is passed to strerror below.
  const int status = posix_spawnp(&pid_, path.constData(), &actions, nullptr, argv.get(), envp.get());
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) {
    pid_ = -1;
    startError_ =
        QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(status)));
    return;
  }
  // Only the child writes into the pipes now, so they end when it does.
  output.closeWrite();
  error.closeWrite();
  outputFd_ = output.takeRead();
  errorFd_ = error.takeRead();
  // Without a pidfd (kernels before 5.3) the end is noticed by looking again.
  // Through syscall(): glibc 2.36 declares pidfd_open without C linkage.
  exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

bool ChildProcess::waitForFinished(std::chrono::milliseconds timeout) {
  return waitUntil([this] { return finished_; }, timeout);
}

bool ChildProcess::waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // kNoTimeout maps to the clock's maximum, so that adding it to now() cannot overflow.
  const auto until = timeout == kNoTimeout ? Clock::time_point::max() : Clock::now() + timeout;
  while (started() && !ready() && !finished_) {
    if (!collect(until)) break;
  }
  return ready();
}

bool ChildProcess::collect(std::chrono::steady_clock::time_point until) {
  std::vector<pollfd> fds;
  for (int fd : {outputFd_, errorFd_, exitFd_}) {
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  // Rounded up, so 0.4 ms left still polls once for 1 ms instead of giving up early.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // Without a pidfd, look at the child again every 50 ms.
  const int slice = static_cast<int>(std::min<long long>(left.count(), exitFd_ >= 0 ? 60000 : 50));
  const int ready = poll(fds.data(), fds.size(), slice);
  if (ready < 0 && errno != EINTR) return false;
  readInto(outputFd_, output_);
  readInto(errorFd_, error_);
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    finished_ = true;
    exitedNormally_ = WIFEXITED(status);
    exitCode_ = exitedNormally_ ? WEXITSTATUS(status) : -1;
    // What the child wrote before it ended is in the pipes by now.
    readInto(outputFd_, output_);
    readInto(errorFd_, error_);
  }
  return true;
}

void ChildProcess::readInto(int& fd, QByteArray& buffer) {
  if (fd < 0) return;
  char chunk[65536];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count > 0) {
      buffer.append(chunk, count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // End of file means every write end is closed. The descriptor is closed and set to -1, which
      // drops it from later polls and from the destructor.
      if (count == 0) {
        close(fd);
        fd = -1;
      }
      // EAGAIN from the drained non-blocking pipe, or any other error, leaves the descriptor open
      // for the next round.
      return;
    }
  }
}

void ChildProcess::terminate() {
  if (started() && !finished_) kill(pid_, SIGTERM);
}

void ChildProcess::reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  finished_ = true;
}

}  // namespace platform
