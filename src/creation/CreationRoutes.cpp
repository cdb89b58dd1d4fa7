#include "creation/CreationRoutes.h"

#include "creation/QVLyricEditVC.h"
#include "ui/ScreenRouter.h"

void registerCreationRoutes() {
  ScreenRouter::shared().registerRoute<QVLyricEditVC>(QVLyricEditVC::kRoute, QStringLiteral("QVLyricEditVC"));
}
