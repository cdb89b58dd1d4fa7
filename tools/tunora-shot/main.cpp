// tunora-shot ROUTE PNG [--wait-ms N] [--quiet-ms Q] [--sign-in MOBILE --server-log FILE]
// Opens ROUTE in an offscreen window of the app's size, waits until no
// request has run for Q ms (1800 by default; longer lets playing screens
// move on) or at most N ms (10000 by default), and saves the window as PNG.
// With --sign-in, the account of MOBILE is signed in first, with the code the
// stand-in server wrote to its log FILE, and signed out afterwards.

#include "ShotSignIn.h"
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
  const QCommandLineOption quietOption(
      QStringLiteral("quiet-ms"),
      QStringLiteral("how long no request may run before the screen counts as loaded (default 1800)"),
      QStringLiteral("Q"), QStringLiteral("1800"));
  parser.addOption(quietOption);
  const QCommandLineOption signInOption(QStringLiteral("sign-in"),
                                        QStringLiteral("sign this number's account in first"),
                                        QStringLiteral("MOBILE"));
  const QCommandLineOption serverLogOption(QStringLiteral("server-log"),
                                           QStringLiteral("the stand-in server's log, for the sign-in code"),
                                           QStringLiteral("FILE"));
  parser.addOptions({signInOption, serverLogOption});
  parser.process(application);

  const QStringList arguments = parser.positionalArguments();
  bool validWait = false;
  const int waitMs = parser.value(waitOption).toInt(&validWait);
  bool validQuiet = false;
  const int quietMs = parser.value(quietOption).toInt(&validQuiet);
  const bool signIn = parser.isSet(signInOption);
  if (arguments.size() != 2 || !validWait || waitMs < 0 || !validQuiet || quietMs < 0 ||
      signIn != parser.isSet(serverLogOption)) {
    std::fprintf(
        stderr,
        "usage: tunora-shot ROUTE PNG [--wait-ms N] [--quiet-ms Q] [--sign-in MOBILE --server-log FILE]\n");
    return 2;
  }

  std::optional<QString> error;
  if (signIn) error = signInForShot(parser.value(signInOption), parser.value(serverLogOption));
  if (!error) {
    RouteScreenshot::Options options;
    options.maxWait = std::chrono::milliseconds(waitMs);
    options.quietPeriod = std::chrono::milliseconds(quietMs);
    error = RouteScreenshot::capture(arguments.at(0), arguments.at(1), options);
  }
  if (signIn) signOutAfterShot();
  platform::joinWorkerThreads();
  if (error) {
    std::fprintf(stderr, "tunora-shot: %s\n", qPrintable(*error));
    return 1;
  }
  return 0;
}
