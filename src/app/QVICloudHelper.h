#pragma once

// Keeps the app's data folder (downloads, voices, drafts) out of backups.
class QVICloudHelper {
 public:
  // Creates the data folder when missing and marks it excluded from backup;
  // failures are ignored, the app works the same without the mark.
  static void disableICloudBackup();
};
