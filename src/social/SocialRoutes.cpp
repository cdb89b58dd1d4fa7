/*
 * Binds each social route pattern to the screen class built for it, using that class's name, on
 * the shared router. Any of these routes can be opened only after this has run.
 */
#include "social/SocialRoutes.h"

#include "screens/Routes.h"
#include "screens/ScreenRouter.h"
#include "social/QVLoginVC.h"
#include "social/QVMineVC.h"
#include "social/QVNotificationListVC.h"
#include "social/QVUserEditVC.h"
#include "social/QVUserRelationListVC.h"
#include "social/QVUserVC.h"

void registerSocialRoutes() {
  ScreenRouter& router = ScreenRouter::shared();
  router.registerRoute<QVLoginVC>(Routes::kLogin, QStringLiteral("QVLoginVC"));
  router.registerRoute<QVMineVC>(Routes::kMine, QStringLiteral("QVMineVC"));
  router.registerRoute<QVNotificationListVC>(Routes::kNotification, QStringLiteral("QVNotificationListVC"));
  router.registerRoute<QVUserEditVC>(Routes::kUserEdit, QStringLiteral("QVUserEditVC"));
  // QVUserVC reads the "userId" parameter of this route for both its user and its song list.
  router.registerRoute<QVUserVC>(Routes::kUser, QStringLiteral("QVUserVC"));
  router.registerRoute<QVUserFolloweeListVC>(Routes::kUserFollowing, QStringLiteral("QVUserFolloweeListVC"));
  router.registerRoute<QVUserFollowerListVC>(Routes::kUserFollower, QStringLiteral("QVUserFollowerListVC"));
}
