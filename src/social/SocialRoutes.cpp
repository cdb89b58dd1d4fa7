#include "social/SocialRoutes.h"

#include "ui/ScreenRouter.h"

void registerSocialRoutes() {}
