// tunora-shot ROUTE PNG [--wait-ms N]
// Opens ROUTE in an offscreen window of the app's size, waits until its
// requests have settled (at most N ms, 10000 by default) and saves the window
// as PNG.

#include "app/AppSetup.h"
#include "app/RouteScreenshot.h"
#include "platform/WorkerPool.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AppSetup::configureApplication();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Saves a screenshot of the screen a route opens."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("ROUTE"), QStringLiteral("the route, e.g. /song/42"));
  parser.addPositionalArgument(QStringLiteral("PNG"), QStringLiteral("where to save the picture"));
  const QCommandLineOption waitOption(QStringLiteral("wait-ms"),
                                      QStringLiteral("longest wait for the screen to load (default 10000)"),
                                      QStringLiteral("N"), QStringLiteral("10000"));
  parser.addOption(waitOption);
  parser.process(application);

  const QStringList arguments = parser.positionalArguments();
  bool validWait = false;
  const int waitMs = parser.value(waitOption).toInt(&validWait);
  if (arguments.size() != 2 || !validWait || waitMs < 0) {
    std::fprintf(stderr, "usage: tunora-shot ROUTE PNG [--wait-ms N]\n");
    return 2;
  }

  RouteScreenshot::Options options;
  options.maxWait = std::chrono::milliseconds(waitMs);
  const auto error = RouteScreenshot::capture(arguments.at(0), arguments.at(1), options);
  platform::joinWorkerThreads();
  if (error) {
    std::fprintf(stderr, "tunora-shot: %s\n", qPrintable(*error));
    return 1;
  }
  return 0;
}
