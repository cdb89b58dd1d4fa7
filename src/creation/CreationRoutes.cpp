#include "creation/CreationRoutes.h"

#include "ui/ScreenRouter.h"

void registerCreationRoutes() {}
