#include "isolated_environment.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>

namespace tunora::test {

namespace fs = std::filesystem;

IsolatedEnvironment::IsolatedEnvironment() : dir_(QDir::tempPath() + "/tunora-test-XXXXXX") {
  root_ = dir_.path();
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    const QString path = root_ + "/" + QString::fromLatin1(name).toLower();
    QDir().mkpath(path);
    setenv(name, path.toLocal8Bit().constData(), 1);
  }
  QStandardPaths::setTestModeEnabled(false);
  // GStreamer keeps what it learnt of its plugins under the cache folder; in
  // a fresh one every process that plays audio would first rescan them all
  // (half a second and more). The registry holds no user data, and GStreamer
  // replaces the file as a whole, so the processes of one build, running at
  // once, share one beside their executables.
  std::error_code unknown;
  const fs::path executable = fs::read_symlink("/proc/self/exe", unknown);
  if (!unknown) setenv("GST_REGISTRY", (executable.parent_path() / "gstreamer-registry.bin").c_str(), 0);
}

}  // namespace tunora::test
