#pragma once

// Registers the route patterns of the listening screens with the app's router.
void registerListeningRoutes();
