// tunora-server [--data-dir DIR] [--port N] [--upload-port M] [--seed]
// The stand-in service. Prints "api URL upload URL" as its first line of
// standard output once it answers, and runs until SIGINT or SIGTERM.

#include "platform/BuildSettings.h"
#include "server/Router.h"
#include "server/Seeder.h"
#include "server/Service.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStandardPaths>

#include <malloc.h>

#include <csignal>
#include <cstdio>

namespace {

std::optional<int> portValue(const QCommandLineParser& parser, const QCommandLineOption& option) {
  bool ok = false;
  const int port = parser.value(option).toInt(&ok);
  if (!ok || port < 0 || port > 65535) return std::nullopt;
  return port;
}

// Answers are written on worker threads and freed on the I/O threads once
// sent. With glibc's defaults nearly every such free trims the worker's
// arena, a madvise that flushes the TLB of every core (12 % of a busy
// server's time, and as much again in cross-core interrupts). Free memory
// up to 64 MiB stays in an arena, and blocks up to 4 MiB (a page of a long
// list) come from it rather than from a mapping of their own.
void keepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  // The server draws its seed pictures and never opens a window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  keepFreedMemory();
  // Block the stop signals before any thread starts, so only sigwait sees them.
  const sigset_t stopSet = stopSignals();
  pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);

  QGuiApplication application(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The Tunora stand-in service."));
  parser.addHelpOption();
  const QCommandLineOption dataDirOption(QStringLiteral("data-dir"), QStringLiteral("data folder"),
                                         QStringLiteral("DIR"));
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("API port, 0 for any (default 8600)"),
                                      QStringLiteral("N"), QStringLiteral("8600"));
  const QCommandLineOption uploadPortOption(QStringLiteral("upload-port"),
                                            QStringLiteral("upload port, 0 for any (default 8601)"),
                                            QStringLiteral("M"), QStringLiteral("8601"));
  const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("seed the content again"));
  parser.addOptions({dataDirOption, portOption, uploadPortOption, seedOption});
  parser.process(application);
  const auto port = portValue(parser, portOption);
  const auto uploadPort = portValue(parser, uploadPortOption);
  if (!port || !uploadPort || !parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "usage: tunora-server [--data-dir DIR] [--port N] [--upload-port M] [--seed]\n");
    return 2;
  }

  const platform::BuildSettings& build = platform::BuildSettings::current();
  server::Service::Options options;
  options.dataDir = parser.isSet(dataDirOption)
                        ? parser.value(dataDirOption).toStdString()
                        : (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/tunora-server"))
                              .toStdString();
  options.apiPort = *port;
  options.uploadPort = *uploadPort;
  options.settings.apiKey = build.apiKey.toStdString();
  options.settings.apiSecret = build.apiSecret.toStdString();
  options.settings.pictureBucket = build.pictureBucket.toStdString();
  options.settings.mediaBucket = build.mediaBucket.toStdString();
  try {
    server::Service service(options);
    server::Seeder seeder(service.database(), service.files(), service.settings());
    if (parser.isSet(seedOption) || !seeder.isSeeded()) {
      std::fprintf(stderr, "tunora-server: seeding %s\n", options.dataDir.c_str());
      seeder.seed(QCoreApplication::applicationDirPath().toStdString() + "/tunora-sing");
    }
    // For load measurements: every request goes to SQLite.
    if (qgetenv("TUNORA_SERVER_ANSWER_CACHE") == "off") service.answerCache().setEnabled(false);
    service.start();
    std::printf("api %s upload %s\n", service.apiBaseUrl().c_str(), service.uploadUrl().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSet, &received);
    service.stop();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tunora-server: %s\n", failure.what());
    return 1;
  }
  return 0;
}
