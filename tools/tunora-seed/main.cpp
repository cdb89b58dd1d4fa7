// tunora-seed DATA_DIR
// Seeds a tunora-server data folder with the standard content and exits, for
// build-time fixtures; tunora-server seeds an empty folder by itself.

#include "server/Seeder.h"
#include "server/Service.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList arguments = application.arguments().mid(1);
  if (arguments.size() != 1 || arguments.first().startsWith('-')) {
    std::fprintf(stderr, "usage: tunora-seed DATA_DIR\n");
    return 2;
  }
  try {
    server::Service::Options options;
    options.dataDir = QDir(arguments.first()).absolutePath().toStdString();
    options.apiPort = 0;
    options.uploadPort = 0;
    server::Service service(options);
    server::Seeder(service.database(), service.files(), service.settings())
        .seed(QCoreApplication::applicationDirPath().toStdString() + "/tunora-sing");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tunora-seed: %s\n", failure.what());
    return 1;
  }
  return 0;
}
