/*
 * Registers six listening screen classes with the shared ScreenRouter, each under its pattern from
 * Routes and a name string equal to its class name, so the router can build the right screen for
 * each of these routes.
 */
#include "listening/ListeningRoutes.h"

#include "listening/QVEventVC.h"
#include "listening/QVHomeVC.h"
#include "listening/QVSingerVC.h"
#include "listening/QVSongListVC.h"
#include "listening/QVSongVC.h"
#include "listening/QVTuneVC.h"
#include "screens/Routes.h"
#include "screens/ScreenRouter.h"

void registerListeningRoutes() {
  ScreenRouter& router = ScreenRouter::shared();
  router.registerRoute<QVHomeVC>(Routes::kHome, QStringLiteral("QVHomeVC"));
  router.registerRoute<QVSongListVC>(Routes::kSongList, QStringLiteral("QVSongListVC"));
  router.registerRoute<QVSongVC>(Routes::kSong, QStringLiteral("QVSongVC"));
  router.registerRoute<QVTuneVC>(Routes::kTune, QStringLiteral("QVTuneVC"));
  router.registerRoute<QVSingerVC>(Routes::kSinger, QStringLiteral("QVSingerVC"));
  router.registerRoute<QVEventVC>(Routes::kEvent, QStringLiteral("QVEventVC"));
}
