#include "listening/ListeningRoutes.h"

#include "listening/QVEventVC.h"
#include "listening/QVHomeVC.h"
#include "listening/QVSingerVC.h"
#include "listening/QVSongListVC.h"
#include "listening/QVSongVC.h"
#include "listening/QVTuneVC.h"
#include "ui/ScreenRouter.h"

void registerListeningRoutes() {
  ScreenRouter& router = ScreenRouter::shared();
  router.registerRoute<QVHomeVC>(QVHomeVC::kRoute, QStringLiteral("QVHomeVC"));
  router.registerRoute<QVSongListVC>(QVSongListVC::kRoute, QStringLiteral("QVSongListVC"));
  router.registerRoute<QVSongVC>(QVSongVC::kRoute, QStringLiteral("QVSongVC"));
  router.registerRoute<QVTuneVC>(QVTuneVC::kRoute, QStringLiteral("QVTuneVC"));
  router.registerRoute<QVSingerVC>(QVSingerVC::kRoute, QStringLiteral("QVSingerVC"));
  router.registerRoute<QVEventVC>(QVEventVC::kRoute, QStringLiteral("QVEventVC"));
}
