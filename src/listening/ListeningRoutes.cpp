#include "listening/ListeningRoutes.h"

#include "listening/QVHomeVC.h"
#include "listening/QVSongListVC.h"
#include "ui/ScreenRouter.h"

void registerListeningRoutes() {
  ScreenRouter& router = ScreenRouter::shared();
  router.registerRoute<QVHomeVC>(QVHomeVC::kRoute, QStringLiteral("QVHomeVC"));
  router.registerRoute<QVSongListVC>(QVSongListVC::kRoute, QStringLiteral("QVSongListVC"));
}
