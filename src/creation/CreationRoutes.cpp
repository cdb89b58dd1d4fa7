#include "creation/CreationRoutes.h"

#include "creation/QVCoverAddVC.h"
#include "creation/QVLyricEditVC.h"
#include "ui/ScreenRouter.h"

void registerCreationRoutes() {
  auto& router = ScreenRouter::shared();
  router.registerRoute<QVLyricEditVC>(QVLyricEditVC::kRoute, QStringLiteral("QVLyricEditVC"));
  router.registerRoute<QVCoverAddVC>(QVCoverAddVC::kRoute, QStringLiteral("QVCoverAddVC"));
}
