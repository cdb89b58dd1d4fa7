/*
 * Runs the tunora-sing command end to end and checks what it leaves behind. Each test builds its
 * arguments from the fixtures and runs the built command as a child process through singWith. It
 * then checks the exit code, the result path printed as the last line of stdout, and the files in
 * a fresh temporary data folder. The refusal suite starts from one valid one-line invocation and
 * breaks it through a per-case function. Each case expects a given message on stderr and exit code
 * 2 for bad arguments or unreadable files, or 1 for failures once singing has begun. A span whose
 * end lies after its start yields mix.m4a, and an empty span yields only temp.wav.
 */
#include "lirra_support.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lirra::test::expectAacLasting;
using lirra::test::fixture;
using lirra::test::kLineLyrics;

// exitCode stays -1 when the process did not finish, so checks expecting 0 or 1 also fail.
struct SingRun {
  int exitCode = -1;
  QString out, err;
};

// Waits at most one minute. On timeout it records a non-fatal failure with the start error and
// returns the default run, so the calling test carries on but its exit-code checks fail.
SingRun singWith(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  platform::ChildProcess process(program, arguments, {environment});
  SingRun run;
  if (!process.waitForFinished(std::chrono::minutes(1))) {
    ADD_FAILURE() << "tunora-sing did not finish " << process.startError().toStdString();
    return run;
  }
  // Both streams are read only after the process has finished and are decoded as UTF-8, so the
  // Chinese messages compare as text.
  run.exitCode = process.exitCode();
  run.out = QString::fromUtf8(process.standardOutput());
  run.err = QString::fromUtf8(process.standardError());
  return run;
}

// Runs the command whose path TUNORA_SING_COMMAND gives; tests that need another binary call
// singWith directly.
SingRun sing(const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  return singWith(TUNORA_SING_COMMAND, arguments, environment);
}

// The last line of the output: the result's path.
QString resultPath(const SingRun& run) { return run.out.trimmed().section('\n', -1); }

// Each test gets its own QTemporaryDir as the data folder, so a mix.m4a left by one test cannot
// satisfy another.
class LirraSingCommandTest : public ::testing::Test {
 protected:
  // Every flag is followed by its value, which lets with, without and the indexOf + 1 edits
  // replace or drop a pair. No --range or --whole is included, so each test adds exactly one of
  // them. The default lyrics are the phrase of line.txt; one-line tests pass shorter lyrics.
  QStringList voiceAndNotes(const QString& lyrics = kLineLyrics) const {
    return {"--inf",      fixture("inf.n"),
            "--voice",    fixture("voice.n"),
            "--notes",    fixture("line.txt"),
            "--bgm",      fixture("backing.m4a"),
            "--lyrics",   lyrics,
            "--data-dir", data.path()};
  }

  QTemporaryDir data;
};

// With --whole the mix spans the whole backing track, kBackingSeconds (12 s).
TEST_F(LirraSingCommandTest, SingsTheWholeSongIntoTheMix) {
  const SingRun run = sing(voiceAndNotes() << "--whole");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(resultPath(run), data.filePath("mix.m4a"));
  expectAacLasting(data.filePath("mix.m4a"), lirra::test::kBackingSeconds);
}

TEST_F(LirraSingCommandTest, SingsOneLineOverItsSpan) {
  const SingRun run = sing(voiceAndNotes("一起") << "--range"
                                                 << "3:3"
                                                 << "--start"
                                                 << "2"
                                                 << "--end"
                                                 << "4.5");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(resultPath(run), data.filePath("mix.m4a"));
  expectAacLasting(data.filePath("mix.m4a"), 2.5);
}

TEST_F(LirraSingCommandTest, ALineWithoutASpanGivesTheVocal) {
  // Start equal to end is an empty span: the vocal temp.wav is the result and no mix is made.
  const SingRun run = sing(voiceAndNotes("一起") << "--range"
                                                 << "3:3"
                                                 << "--start"
                                                 << "2"
                                                 << "--end"
                                                 << "2");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(resultPath(run), data.filePath("temp.wav"));
  EXPECT_FALSE(QFile::exists(data.filePath("mix.m4a")));
}

TEST_F(LirraSingCommandTest, CreatesTheDataFolder) {
  QStringList arguments = voiceAndNotes();
  const QString nested = data.filePath("a/b");
  // Points the data folder two levels below the temporary one, where neither level exists yet.
  arguments[arguments.indexOf("--data-dir") + 1] = nested;
  const SingRun run = sing(arguments << "--whole");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(resultPath(run), nested + "/mix.m4a");
}

TEST_F(LirraSingCommandTest, FfmpegsOwnLogIsShownOnlyWhenAskedFor) {
  QFile backing(fixture("backing.m4a"));
  ASSERT_TRUE(backing.open(QIODevice::ReadOnly));
  QFile cut(data.filePath("cut.m4a"));  // as after a partial download: no index of the samples
  // Keeps only the first 3000 bytes of the backing track, so opening or decoding it fails once the
  // line is mixed.
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly) && cut.write(backing.read(3000)) == 3000);
  cut.close();
  QStringList invocation = voiceAndNotes("一起");
  invocation[invocation.indexOf("--bgm") + 1] = cut.fileName();
  invocation << "--range"
             << "3:3"
             << "--start"
             << "2"
             << "--end"
             << "4";
  // Without TUNORA_FFMPEG_LOG the failure is a single stderr line prefixed with the command name.
  // A trimmed text with no newline is exactly one line.
  const SingRun quiet = sing(invocation);
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.err.trimmed().count('\n'), 0) << quiet.err.toStdString();
  EXPECT_TRUE(quiet.err.startsWith("tunora-sing: ")) << quiet.err.toStdString();

  // Setting TUNORA_FFMPEG_LOG to 1 must add FFmpeg's own lines, giving more than one line on
  // stderr for the same failure.
  QProcessEnvironment asking = QProcessEnvironment::systemEnvironment();
  asking.insert("TUNORA_FFMPEG_LOG", "1");
  const SingRun told = sing(invocation, asking);
  EXPECT_EQ(told.exitCode, 1);
  EXPECT_GT(told.err.trimmed().count('\n'), 0) << told.err.toStdString();
}

// Copied to a folder of its own, the command has no audio module beside it:
// it still sings, since the vocal needs no FFmpeg, but a line over its span
// cannot be mixed, and the error names the module it looked for.
TEST_F(LirraSingCommandTest, WithoutTheAudioModuleSingsButExplainsThatItCannotMix) {
  // The copy sits alone in a bin folder, so nothing that normally lies beside the built command is
  // there.
  QTemporaryDir installation;
  ASSERT_TRUE(installation.isValid() && QDir().mkpath(installation.filePath("bin")));
  const QString copy = installation.filePath("bin/tunora-sing");
  ASSERT_TRUE(QFile::copy(TUNORA_SING_COMMAND, copy));
  // An end of "2" makes an empty span (vocal only); "4.5" needs a mix and so the audio module.
  const auto singCopy = [&](const char* end) {
    return singWith(copy, voiceAndNotes("一起") << "--range"
                                                << "3:3"
                                                << "--start"
                                                << "2"
                                                << "--end" << end);
  };

  const SingRun vocal = singCopy("2");
  EXPECT_EQ(vocal.exitCode, 0) << vocal.err.toStdString();
  EXPECT_EQ(resultPath(vocal), data.filePath("temp.wav"));

  const SingRun mix = singCopy("4.5");
  EXPECT_EQ(mix.exitCode, 1);
  // The error must name a path inside the installation folder, showing where the module was looked
  // for.
  EXPECT_TRUE(mix.err.contains("cannot load the audio module " + installation.path() + '/'))
      << mix.err.toStdString();
  EXPECT_TRUE(mix.err.contains("(tunora 9)")) << mix.err.toStdString();
  EXPECT_FALSE(QFile::exists(data.filePath("mix.m4a")));
}

// name both prints the case and names the test instance. arguments is a capture-free lambda
// converted to a function pointer that maps the valid invocation to a bad one.
struct BadInvocation {
  const char* name;
  QStringList (*arguments)(QStringList valid);  // from a valid one-line invocation
  const char* message;                          // part of what stderr must say
  int exitCode;
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const BadInvocation& bad, std::ostream* out) { *out << bad.name; }

// Drops the flag and the value that follows it.
QStringList without(QStringList arguments, const QString& flag) {
  const auto at = arguments.indexOf(flag);
  arguments.remove(at, 2);
  return arguments;
}

// Replaces the value after flag; flag must be in the list.
QStringList with(QStringList arguments, const QString& flag, const QString& value) {
  arguments[arguments.indexOf(flag) + 1] = value;
  return arguments;
}

// Inherits the fixture so each refusal case has its own data folder and base invocation.
class LirraSingRefusalTest : public LirraSingCommandTest,
                             public ::testing::WithParamInterface<BadInvocation> {};

TEST_P(LirraSingRefusalTest, ExplainsAndFails) {
  // A valid single-line request with a non-empty span (0 s to 3 s), so only the change each case
  // makes can cause the refusal.
  const QStringList valid = voiceAndNotes() << "--range"
                                            << "0:9"
                                            << "--start"
                                            << "0"
                                            << "--end"
                                            << "3";
  const SingRun run = sing(GetParam().arguments(valid));
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().message))) << run.err.toStdString();
  // Stdout may carry text but must not name the data folder, which is how a printed result path is
  // recognised.
  EXPECT_TRUE(run.out.trimmed().isEmpty() || !run.out.contains(data.path())) << "printed a result";
  EXPECT_FALSE(QFile::exists(data.filePath("mix.m4a")));
}

// Exit code 2 covers arguments and files that cannot be read. Exit code 1 covers files that were
// read but cannot be used, such as line.txt given as the index or a range past the last note.
INSTANTIATE_TEST_SUITE_P(
    Cases, LirraSingRefusalTest,
    ::testing::Values(
        BadInvocation{"MissingIndex", [](QStringList a) { return with(a, "--inf", "/nonexistent/inf.n"); },
                      "--inf: cannot read /nonexistent/inf.n", 2},
        BadInvocation{"IndexIsAFolder", [](QStringList a) { return with(a, "--inf", "/tmp"); },
                      "--inf: cannot read", 2},
        BadInvocation{"NoSampleFile", [](QStringList a) { return without(a, "--voice"); },
                      "--voice is missing", 2},
        BadInvocation{"MissingNotes", [](QStringList a) { return with(a, "--notes", "/nonexistent"); },
                      "--notes: cannot read", 2},
        BadInvocation{"MissingBackingTrack",
                      [](QStringList a) { return with(a, "--bgm", "/nonexistent.mp3"); },
                      "--bgm: cannot read", 2},
        BadInvocation{"LatinLyrics", [](QStringList a) { return with(a, "--lyrics", "hello"); }, "一 to 龥",
                      2},
        BadInvocation{"FullWidthPunctuation", [](QStringList a) { return with(a, "--lyrics", "我们，一起"); },
                      "一 to 龥", 2},
        BadInvocation{"EmptyLyrics", [](QStringList a) { return with(a, "--lyrics", ""); }, "一 to 龥", 2},
        BadInvocation{"RangeAndWhole", [](QStringList a) { return a << "--whole"; },
                      "either --range or --whole", 2},
        BadInvocation{"NeitherRangeNorWhole", [](QStringList a) { return without(a, "--range"); },
                      "either --range or --whole", 2},
        BadInvocation{"RangeWithoutCount", [](QStringList a) { return with(a, "--range", "3"); },
                      "FIRST:COUNT", 2},
        BadInvocation{"RangeOfNothing", [](QStringList a) { return with(a, "--range", "3:0"); },
                      "FIRST:COUNT", 2},
        BadInvocation{"NegativeStart", [](QStringList a) { return with(a, "--start", "-1"); },
                      "--start needs", 2},
        BadInvocation{"EndIsNoNumber", [](QStringList a) { return with(a, "--end", "soon"); }, "--end needs",
                      2},
        BadInvocation{"EndIsInfinite", [](QStringList a) { return with(a, "--end", "inf"); }, "--end needs",
                      2},
        BadInvocation{"EndIsNotANumber", [](QStringList a) { return with(a, "--end", "nan"); }, "--end needs",
                      2},
        BadInvocation{"EndFarOutOfRange", [](QStringList a) { return with(a, "--end", "1e300"); },
                      "--end needs", 2},
        BadInvocation{"StartAfterEnd", [](QStringList a) { return with(a, "--start", "5"); },
                      "--start lies after --end", 2},
        BadInvocation{"MistypedDataFolder",
                      [](QStringList a) {
                        // Renames the flag itself, not its value, so the command meets an option
                        // it does not know.
                        a[a.indexOf("--data-dir")] = "--data-dri";
                        return a;
                      },
                      "unknown option --data-dri", 2},
        BadInvocation{"UnknownArgument", [](QStringList a) { return a << "stray"; },
                      "unexpected argument stray", 2},
        BadInvocation{"TwiceTheSameFlag",
                      [](QStringList a) {
                        // Appends a second --lyrics after the one already in the valid list.
                        return a << "--lyrics"
                                 << "一";
                      },
                      "--lyrics is given twice", 2},
        BadInvocation{"UnreadableVoiceLibrary",
                      [](QStringList a) { return with(a, "--inf", fixture("line.txt")); },
                      "cannot load the voice library", 1},
        BadInvocation{"RangePastTheLastNote", [](QStringList a) { return with(a, "--range", "8:4"); },
                      "note line 9 of", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
