// Sings lyrics through QVLirraHelper and prints the path of the result.
// One line:       tunora-sing ... --range FIRST:COUNT --start S --end E
// The whole song: tunora-sing ... --whole

#include "synthesis/LyricsText.h"
#include "synthesis/QVLirraHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// This text follows every usage error message on stderr, and main then exits with status 2.
constexpr const char* kUsage =
    "usage: tunora-sing --inf INF --voice VOICE --notes NOTES --bgm BGM --lyrics TEXT [--data-dir DIR]\n"
    "                   (--range FIRST:COUNT --start S --end E | --whole)\n"
    "FFmpeg's own log is shown when TUNORA_FFMPEG_LOG is set.\n";

// Only this exception type is caught in main; any other exception thrown while parsing is not
// turned into a usage message.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Times beyond a day are typing slips (or "inf"), never a backing track's span.
constexpr double kLongestSpanSeconds = 24 * 60 * 60;

// The Arguments constructor rejects any name starting with "--" that is not in this list, before
// it reads a value.
bool isKnownOption(const QString& name) {
  static const QStringList known = {"--inf",      "--voice", "--notes", "--bgm", "--lyrics",
                                    "--data-dir", "--range", "--start", "--end", "--whole"};
  return known.contains(name);
}

class Arguments {
 public:
  // Each known option except --whole takes the next entry as its value, even one that starts with
  // "--". A valued option given last, with nothing after it, falls through to "unexpected
  // argument".
  explicit Arguments(const QStringList& list) {
    for (int i = 0; i < list.size(); ++i) {
      const QString& name = list[i];
      if (name.startsWith("--") && !isKnownOption(name)) {
        throw UsageError("unknown option " + name.toStdString());
      } else if (name == "--whole") {
        flags_.insert({name, {}});
      } else if (name.startsWith("--") && i + 1 < list.size()) {
        // The insert returns false when the name already has a value, so a repeated option is an
        // error rather than an override.
        if (!flags_.insert({name, list[++i]}).second)
          throw UsageError(name.toStdString() + " is given twice");
      } else {
        throw UsageError("unexpected argument " + name.toStdString());
      }
    }
  }

  // This works for --whole too, which is stored with an empty value.
  bool has(const QString& name) const { return flags_.count(name) != 0; }

  // Throwing here makes every required option report "is missing" without its own check.
  QString value(const QString& name) const {
    const auto found = flags_.find(name);
    if (found == flags_.end()) throw UsageError(name.toStdString() + " is missing");
    return found->second;
  }

  // The file is checked as a readable regular file during parsing, before any synthesis starts.
  QString readableFile(const QString& name) const {
    const QString path = value(name);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
      throw UsageError(name.toStdString() + ": cannot read " + path.toStdString());
    }
    return path;
  }

  double seconds(const QString& name) const {
    bool ok = false;
    const double result = value(name).toDouble(&ok);
    // The negated test also rejects NaN, which fails both comparisons; for example 90000 exceeds
    // 86400 and is refused.
    if (!ok || !(result >= 0 && result <= kLongestSpanSeconds)) {
      throw UsageError(name.toStdString() + " needs a number of seconds from 0 to " +
                       std::to_string(static_cast<int>(kLongestSpanSeconds)));
    }
    return result;
  }

 private:
  std::map<QString, QString> flags_;
};

// The checks run in this order: files, lyrics, mode, range, then times, so the first failing one
// is the error reported.
QVLirraHelper::Request requestFrom(const Arguments& arguments) {
  QVLirraHelper::Request request;
  request.infPath = arguments.readableFile("--inf");
  request.voicePath = arguments.readableFile("--voice");
  request.songPath = arguments.readableFile("--notes");
  request.bgmPath = arguments.readableFile("--bgm");
  request.lyrics = arguments.value("--lyrics");
  if (request.lyrics.isEmpty() || !synthesis::isSingableLyrics(request.lyrics)) {
    throw UsageError("--lyrics may hold only the characters 一 to 龥");
  }
  request.isWhole = arguments.has("--whole");
  // Exactly one of the two must be present; giving both or neither fails.
  if (request.isWhole == arguments.has("--range")) throw UsageError("give either --range or --whole");
  // In whole mode, --range, --start and --end are never read, so they are accepted but ignored.
  if (request.isWhole) return request;
  const QStringList range = arguments.value("--range").split(':');
  bool firstOk = false, countOk = false;
  // A missing part gives an empty string, whose toInt fails. So "5" is refused, "3:2:1" fails the
  // size check, and "3:2" gives location 3 and length 2.
  request.rangeLocation = range.value(0).toInt(&firstOk);
  request.rangeLength = range.value(1).toInt(&countOk);
  if (range.size() != 2 || !firstOk || !countOk || request.rangeLocation < 0 || request.rangeLength < 1) {
    throw UsageError("--range needs FIRST:COUNT with FIRST of 0 or more and COUNT of 1 or more");
  }
  request.startTime = arguments.seconds("--start");
  request.endTime = arguments.seconds("--end");
  // Equal start and end times pass.
  if (request.startTime > request.endTime) throw UsageError("--start lies after --end");
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QVLirraHelper::Request request;
  try {
    // mid(1) drops the program name.
    const Arguments arguments(app.arguments().mid(1));
    request = requestFrom(arguments);
    if (arguments.has("--data-dir")) {
      const QString folder = arguments.value("--data-dir");
      // mkpath also creates missing parent folders, and the helper is given the absolute form of
      // the path.
      if (!QDir().mkpath(folder)) throw UsageError("--data-dir: cannot create " + folder.toStdString());
      QVLirraHelper::shared().setDataFolder(QDir(folder).absolutePath());
    }
  } catch (const UsageError& error) {
    std::fprintf(stderr, "tunora-sing: %s\n%s", error.what(), kUsage);
    return 2;
  }

  // Either callback fulfils this promise, and main waits for it below.
  std::promise<std::optional<QString>> outcome;  // the result's path, or none after a failure
  const bool accepted = QVLirraHelper::shared().mixSongWithBGMPath(
      request, [&outcome](const QString& path) { outcome.set_value(path); },
      [&outcome](const LirraError& error) {
        std::fprintf(stderr, "tunora-sing: %s (%s %d)\n", qPrintable(error.description),
                     qPrintable(error.domain), error.code);
        outcome.set_value(std::nullopt);
      });
  // A false return means no callback will run, so main exits instead of waiting on the promise.
  if (!accepted) {
    std::fprintf(stderr, "tunora-sing: another synthesis is running\n");
    return 1;
  }
  // This blocks the main thread until a callback sets the value; no Qt event loop is started here.
  const std::optional<QString> path = outcome.get_future().get();
  if (!path) return 1;
  // The leading newline puts the path on a line of its own, after any earlier output.
  std::printf("\n%s\n", qPrintable(*path));
  return 0;
}
