#pragma once

#include <QTemporaryDir>

namespace tunora::test {

// Points HOME-like XDG folders at a fresh temporary folder for the life of the
// test process, so that no test reads or writes the user's own files.
class IsolatedEnvironment {
 public:
  IsolatedEnvironment();
  const QString& root() const { return root_; }

 private:
  QTemporaryDir dir_;
  QString root_;
};

}  // namespace tunora::test
