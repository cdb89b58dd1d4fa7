/*
 * Passes the platform's data folder to its backup-exclusion call.
 */
#include "app/QVICloudHelper.h"

#include "platform/FilePlaces.h"

void QVICloudHelper::disableICloudBackup() {
  platform::FilePlaces::excludeFromBackup(platform::FilePlaces::dataFolder());
}
