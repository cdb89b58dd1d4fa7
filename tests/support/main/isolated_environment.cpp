#include "isolated_environment.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace tunora::test {

IsolatedEnvironment::IsolatedEnvironment() : dir_(QDir::tempPath() + "/tunora-test-XXXXXX") {
  root_ = dir_.path();
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    const QString path = root_ + "/" + QString::fromLatin1(name).toLower();
    QDir().mkpath(path);
    setenv(name, path.toLocal8Bit().constData(), 1);
  }
  QStandardPaths::setTestModeEnabled(false);
}

}  // namespace tunora::test
