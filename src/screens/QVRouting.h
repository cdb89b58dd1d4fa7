#pragma once

#include <QString>

#include <functional>
#include <memory>

class QVSongModel;

namespace platform::ui {
class NavigationController;
class ScreenController;
}  // namespace platform::ui

// How screens open each other by route text. Every screen opened here gets
// a back button that runs navigationBack on the stack it was put in.

// An "http://" or "https://" route opens outside the app; any other is
// matched and its screen pushed, animated. No match does nothing.
void pushViewControllerWithRoute(platform::ui::NavigationController& navigation, const QString& route);

// Pushes the route's screen, animated, once `prepare` has been handed it
// (before its view loads). A web address or no match does nothing.
void pushViewControllerWithRoute(platform::ui::NavigationController& navigation, const QString& route,
                                 const std::function<void(platform::ui::ScreenController&)>& prepare);

// Pushes the song page with `song` already set; any other route, or no
// match, does nothing.
void pushViewControllerWithRoute(platform::ui::NavigationController& navigation, const QString& route,
                                 std::shared_ptr<QVSongModel> song);

// Pops the top screen, animated; a stack of one screen (a presented stack)
// is dismissed instead.
void navigationBack(platform::ui::NavigationController& navigation);

// A stack pushes; a screen in a stack has its stack push; any other screen presents.
void navigationToRoute(platform::ui::ScreenController& screen, const QString& route);

// The matching screen becomes the only screen of a new portrait stack that
// `screen` presents, animated. No match (a web address too) presents nothing.
void presentViewControllerWithRoute(platform::ui::ScreenController& screen, const QString& route);
