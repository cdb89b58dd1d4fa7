/*
 * Tests for ChildProcess, which runs a program with arguments and options and keeps what the
 * program writes. The tests cover captured or merged output, an exact environment, output larger
 * than a pipe collected during the wait, a start error that names a missing program, waiting for a
 * condition on the output, termination, and killing a child that is still running when its object
 * is destroyed. Each test starts the child in the constructor and then waits on it with a time
 * limit.
 */
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <chrono>

namespace {

using platform::ChildProcess;
using namespace std::chrono_literals;

struct OutputCase {
  const char* name;
  ChildProcess::Output output;
  QByteArray standardOutput;
  QByteArray standardError;
};

class ChildProcessOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ChildProcessOutputTest, KeepsWhatTheChildWroteAndItsExitCode) {
  // The shell writes one line to each stream and exits with 3. In Merged mode both lines reach
  // standardOutput in the order they were written, and standardError stays empty.
  ChildProcess child("sh", {"-c", "echo out; echo err >&2; exit 3"}, {.output = GetParam().output});
  ASSERT_TRUE(child.waitForFinished(30s)) << child.startError().toStdString();
  EXPECT_TRUE(child.exitedNormally());
  EXPECT_EQ(child.exitCode(), 3);
  EXPECT_EQ(child.standardOutput(), GetParam().standardOutput);
  EXPECT_EQ(child.standardError(), GetParam().standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ChildProcessOutputTest,
    ::testing::Values(OutputCase{"Captured", ChildProcess::Output::Captured, "out\n", "err\n"},
                      OutputCase{"Merged", ChildProcess::Output::Merged, "out\nerr\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChildProcessTest, GetsExactlyTheGivenEnvironment) {
  QProcessEnvironment environment;
  environment.insert("TUNORA_CHILD_VALUE", "given");
  // HOME is not in the given environment, so it expands to nothing and the output is only the
  // given value and the separator.
  ChildProcess child("/bin/sh", {"-c", "printf '%s|%s' \"$TUNORA_CHILD_VALUE\" \"$HOME\""}, {environment});
  ASSERT_TRUE(child.waitForFinished(30s));
  EXPECT_EQ(child.standardOutput(), "given|");
}

// More than a pipe holds: the child must not block on a full pipe while the
// parent waits for it to end.
TEST(ChildProcessTest, CollectsOutputLargerThanAPipeWhileWaiting) {
  ChildProcess child("head", {"-c", "3000000", "/dev/zero"});
  ASSERT_TRUE(child.waitForFinished(30s));
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(child.standardOutput().size(), 3000000);
}

TEST(ChildProcessTest, AMissingProgramIsNotStartedAndSaysWhich) {
  ChildProcess child("tunora-no-such-program", {});
  EXPECT_FALSE(child.started());
  EXPECT_TRUE(child.startError().contains("tunora-no-such-program")) << child.startError().toStdString();
  // A child that never started cannot finish, so waiting reports false and the exit code stays -1.
  EXPECT_FALSE(child.waitForFinished(1s));
  EXPECT_EQ(child.exitCode(), -1);
}

TEST(ChildProcessTest, WaitsForOutputWhileTheChildRunsOnAndEndsWhenTerminated) {
  ChildProcess child("sh", {"-c", "echo ready; exec sleep 60"});
  // exec replaces the shell with sleep, so after writing "ready" the child keeps running for a
  // minute unless it is terminated.
  ASSERT_TRUE(child.waitUntil([&] { return child.standardOutput() == "ready\n"; }, 30s));
  EXPECT_FALSE(child.waitForFinished(100ms));
  EXPECT_FALSE(child.finished());

  child.terminate();
  ASSERT_TRUE(child.waitForFinished(30s));
  EXPECT_FALSE(child.exitedNormally());
  // The child ended by a signal, not an exit, so exitedNormally is false and exitCode gives -1.
  EXPECT_EQ(child.exitCode(), -1);
}

TEST(ChildProcessTest, AWaitForOutputThatNeverComesEndsWithTheChild) {
  ChildProcess child("sh", {"-c", "echo other; exit 0"});
  // The condition never holds, yet waitUntil gives false with the child finished and its output
  // kept.
  EXPECT_FALSE(child.waitUntil([&] { return child.standardOutput().contains("ready"); }, 30s));
  EXPECT_TRUE(child.finished());
  EXPECT_EQ(child.standardOutput(), "other\n");
}

// The child's pid is the shell's: it writes it, then waits; once the object
// is gone, the pid names no process.
TEST(ChildProcessTest, AChildStillRunningIsKilledWithItsObject) {
  pid_t pid = 0;
  {
    ChildProcess child("sh", {"-c", "echo $$; exec sleep 60"});
    ASSERT_TRUE(child.waitUntil([&] { return child.standardOutput().endsWith('\n'); }, 30s));
    pid = child.standardOutput().trimmed().toInt();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, 0), 0);
  }
  EXPECT_EQ(kill(pid, 0), -1) << "the child outlived its object";
}

}  // namespace
