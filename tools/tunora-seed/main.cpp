// tunora-seed [--scale N] DATA_DIR
// Seeds a tunora-server data folder with the standard content and exits, for
// build-time fixtures; tunora-server seeds an empty folder by itself. With
// --scale, a seeded folder (seeded first if need be) gets N times as many
// songs, users and bullets, for measuring the service at that size.

#include "server/Seeder.h"
#include "server/Service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {
constexpr int kMaxScale = 10'000;
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption scaleOption(QStringLiteral("scale"), QStringLiteral("copies of the content"),
                                       QStringLiteral("N"), QStringLiteral("1"));
  parser.addOption(scaleOption);
  parser.process(application);
  bool isNumber = false;
  const int scale = parser.value(scaleOption).toInt(&isNumber);
  const QStringList arguments = parser.positionalArguments();
  if (arguments.size() != 1 || !isNumber || scale < 1 || scale > kMaxScale) {
    std::fprintf(stderr, "usage: tunora-seed [--scale N] DATA_DIR (N from 1 to %d)\n", kMaxScale);
    return 2;
  }
  try {
    server::Service::Options options;
    options.dataDir = QDir(arguments.first()).absolutePath().toStdString();
    options.apiPort = 0;
    options.uploadPort = 0;
    server::Service service(options);
    server::Seeder seeder(service.database(), service.files(), service.settings());
    if (scale == 1 || !seeder.isSeeded())
      seeder.seed(QCoreApplication::applicationDirPath().toStdString() + "/tunora-sing");
    seeder.scale(scale);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tunora-seed: %s\n", failure.what());
    return 1;
  }
  return 0;
}
