#pragma once

namespace platform::ui {
class NavigationController;
}

// Every navigation bar from now on, and the bar of `existing` when given, in
// the app's colour with the black style.
void setUpNavigationBarAppearance(platform::ui::NavigationController* existing);
