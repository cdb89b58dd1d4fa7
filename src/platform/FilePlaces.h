#pragma once

#include <QString>

namespace platform {

// Where the app keeps its files, under the XDG data folder:
//   <data>/tunora/Application Support/<bundle identifier>   the data folder
//   <data>/tunora/Documents                                the documents folder
// Both are created on first use.
class FilePlaces {
 public:
  static QString dataFolder();
  static QString documentsFolder();
  // Marks `folder` as excluded from backups with a CACHEDIR.TAG, which Linux
  // backup tools honour. Returns false when the tag cannot be written.
  static bool excludeFromBackup(const QString& folder);
};

}  // namespace platform
