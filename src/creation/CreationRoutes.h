#pragma once

// Registers the route patterns of the creation screens with the app's router.
void registerCreationRoutes();
