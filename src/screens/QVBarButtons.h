#pragma once

#include "screens/NavigationIOS7BarButton.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>

namespace platform::ui {
class ScreenController;
}

// Builders for the left and right items of a screen's navigation bar. Each
// makes a NavigationIOS7BarButton that runs `action` when tapped, puts it in
// place of the side's old item, and returns it.
using BarButtonAction = std::function<void()>;

NavigationIOS7BarButton* setUpBackBtn(platform::ui::ScreenController& screen, BarButtonAction action);

NavigationIOS7BarButton* setUpLeftBtnWithImage(platform::ui::ScreenController& screen, const QPixmap& image,
                                               const QPixmap& highlightImage, BarButtonAction action);
NavigationIOS7BarButton* setUpRightBtnWithImage(platform::ui::ScreenController& screen, const QPixmap& image,
                                                const QPixmap& highlightImage, BarButtonAction action);

// Text buttons are white unless a colour is given, and wide enough for their text.
NavigationIOS7BarButton* setUpLeftBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                              const QColor& color, BarButtonAction action);
NavigationIOS7BarButton* setUpLeftBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                              BarButtonAction action);
NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               const QColor& color, BarButtonAction action);
NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               BarButtonAction action);

// Text and images together in a 66-point button.
NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               const QColor& color, const QPixmap& image,
                                               const QPixmap& highlightImage, BarButtonAction action);

// The width of a text button: the text's width plus the 22-point edge shift,
// at least 66, rounded up.
int textBarButtonWidth(double textWidth);
