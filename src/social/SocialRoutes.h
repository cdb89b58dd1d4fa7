#pragma once

// Registers the route patterns of the social screens with the app's router.
void registerSocialRoutes();
