#include "social/SocialRoutes.h"

#include "social/QVLoginVC.h"
#include "social/QVMineVC.h"
#include "social/QVNotificationListVC.h"
#include "social/QVUserEditVC.h"
#include "social/QVUserRelationListVC.h"
#include "social/QVUserVC.h"
#include "ui/ScreenRouter.h"

void registerSocialRoutes() {
  ScreenRouter& router = ScreenRouter::shared();
  router.registerRoute<QVLoginVC>(QStringLiteral("/login"), QStringLiteral("QVLoginVC"));
  router.registerRoute<QVMineVC>(QStringLiteral("/mine"), QStringLiteral("QVMineVC"));
  router.registerRoute<QVNotificationListVC>(QStringLiteral("/notification"),
                                             QStringLiteral("QVNotificationListVC"));
  router.registerRoute<QVUserEditVC>(QStringLiteral("/user/:userId/edit"), QStringLiteral("QVUserEditVC"));
  router.registerRoute<QVUserVC>(QStringLiteral("/user/:userId"), QStringLiteral("QVUserVC"));
  router.registerRoute<QVUserFolloweeListVC>(QStringLiteral("/user/:userId/following"),
                                             QStringLiteral("QVUserFolloweeListVC"));
  router.registerRoute<QVUserFollowerListVC>(QStringLiteral("/user/:userId/follower"),
                                             QStringLiteral("QVUserFollowerListVC"));
}
