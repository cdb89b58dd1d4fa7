#include "creation/CreationRoutes.h"

#include "creation/QVCoverAddVC.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSingerListVC.h"
#include "creation/QVSongSubmitVC.h"
#include "creation/QVTuneListVC.h"
#include "creation/QVTuneSearchVC.h"
#include "ui/ScreenRouter.h"

void registerCreationRoutes() {
  auto& router = ScreenRouter::shared();
  router.registerRoute<QVLyricEditVC>(QVLyricEditVC::kRoute, QStringLiteral("QVLyricEditVC"));
  router.registerRoute<QVCoverAddVC>(QVCoverAddVC::kRoute, QStringLiteral("QVCoverAddVC"));
  router.registerRoute<QVTuneListVC>(QVTuneListVC::kRoute, QStringLiteral("QVTuneListVC"));
  router.registerRoute<QVTuneSearchVC>(QVTuneSearchVC::kRoute, QStringLiteral("QVTuneSearchVC"));
  router.registerRoute<QVSingerListVC>(QVSingerListVC::kRoute, QStringLiteral("QVSingerListVC"));
  router.registerRoute<QVSongSubmitVC>(QVSongSubmitVC::kRoute, QStringLiteral("QVSongSubmitVC"));
}
