#include "listening/ListeningRoutes.h"

#include "ui/ScreenRouter.h"

void registerListeningRoutes() {}
