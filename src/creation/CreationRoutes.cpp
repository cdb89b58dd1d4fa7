/*
 * Registers six creation screens with the shared router, pairing each screen type with a route
 * constant from Routes and its class name as text. The creation flow moves between lyric editing,
 * cover, tune and singer choice, tune search and submission through these routes; QVCoverAddVC,
 * for one, pushes the song submit route.
 */
#include "creation/CreationRoutes.h"

#include "creation/QVCoverAddVC.h"
#include "creation/QVLyricEditVC.h"
#include "creation/QVSingerListVC.h"
#include "creation/QVSongSubmitVC.h"
#include "creation/QVTuneListVC.h"
#include "creation/QVTuneSearchVC.h"
#include "screens/Routes.h"
#include "screens/ScreenRouter.h"

void registerCreationRoutes() {
  auto& router = ScreenRouter::shared();
  router.registerRoute<QVLyricEditVC>(Routes::kLyricEdit, QStringLiteral("QVLyricEditVC"));
  router.registerRoute<QVCoverAddVC>(Routes::kCoverAdd, QStringLiteral("QVCoverAddVC"));
  router.registerRoute<QVTuneListVC>(Routes::kTuneSelect, QStringLiteral("QVTuneListVC"));
  router.registerRoute<QVTuneSearchVC>(Routes::kTuneSearch, QStringLiteral("QVTuneSearchVC"));
  router.registerRoute<QVSingerListVC>(Routes::kSingerSelect, QStringLiteral("QVSingerListVC"));
  router.registerRoute<QVSongSubmitVC>(Routes::kSongSubmit, QStringLiteral("QVSongSubmitVC"));
}
