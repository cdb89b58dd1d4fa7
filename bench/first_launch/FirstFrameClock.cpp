// Loaded into a Qt program with LD_PRELOAD, so that the program itself stays
// as it is. At the first expose of a window, which is where its first frame
// is drawn, it prints one line: the monotonic clock in nanoseconds and the
// number of shared libraries the program has loaded, itself not counted; then
// it quits the application.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

long long monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Shared libraries mapped from files: the program and the kernel's vDSO have
// no path, and this clock is left out.
int loadedLibraries() {
  Dl_info own{};
  dladdr(reinterpret_cast<void*>(&loadedLibraries), &own);
  struct Count {
    const char* own;
    int libraries;
  } count{own.dli_fname, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* count = static_cast<Count*>(data);
        const char* name = info->dlpi_name;
        if (name != nullptr && name[0] == '/' &&
            (count->own == nullptr || std::strcmp(name, count->own) != 0)) {
          ++count->libraries;
        }
        return 0;
      },
      &count);
  return count.libraries;
}

class FirstFrameClock : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched) != nullptr &&
        static_cast<QWindow*>(watched)->isExposed()) {
      seen_ = true;
      // Queued from the expose, so it runs right after the frame is drawn.
      QTimer::singleShot(0, [] {
        const long long now = monotonicNanoseconds();
        std::printf("first-frame %lld %d\n", now, loadedLibraries());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Runs as the application object is made, before the program shows anything.
void installClock() {
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new FirstFrameClock(application));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installClock)
