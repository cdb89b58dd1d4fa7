/*
 * Builds the left and right navigation-bar buttons of a screen. Every public builder goes through
 * place, which makes the button at the chosen width, ties its clicked signal to the action and
 * installs it as the side's item with its edge shift; the image and text helpers then fill it.
 * Image buttons and mixed buttons are 66 wide; text buttons are as wide as textBarButtonWidth
 * gives for their title.
 */
#include "screens/QVBarButtons.h"

#include "platform/ui/ScreenController.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 44;
constexpr int kTextEdgeShift = 22;
constexpr int kBarButtonTitlePointSize = 14;

enum class Side { Left, Right };

NavigationIOS7BarButton* place(platform::ui::ScreenController& screen, Side side, int width, bool isMix,
                               BarButtonAction action) {
  // The frame's origin is 0,0; where the button ends up is left to the navigation item.
  auto* button = new NavigationIOS7BarButton(QRect(0, 0, width, kButtonHeight), side == Side::Left, isMix);
  // An empty action connects nothing, so tapping then does nothing; the action is moved into the
  // lambda, which lives as long as the connection.
  if (action)
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
  if (side == Side::Left) {
    // The edge shift goes with the button so the item can move it 22 points, or 11 for a mixed
    // button, toward the edge.
    screen.navigationItem().setLeftItem(button, button->edgeShift());
  } else {
    screen.navigationItem().setRightItem(button, button->edgeShift());
  }
  return button;
}

NavigationIOS7BarButton* imageButton(platform::ui::ScreenController& screen, Side side, const QPixmap& image,
                                     const QPixmap& highlightImage, BarButtonAction action) {
  auto* button = place(screen, side, kButtonWidth, false, std::move(action));
  button->setImages(image, highlightImage);
  return button;
}

NavigationIOS7BarButton* textButton(platform::ui::ScreenController& screen, Side side, const QString& text,
                                    const QColor& color, BarButtonAction action) {
  // The title is measured in the same font the button draws it with, so the width matches the
  // painted text.
  const double textWidth = QFontMetricsF(QVStyle::font(kBarButtonTitlePointSize)).horizontalAdvance(text);
  auto* button = place(screen, side, textBarButtonWidth(textWidth), false, std::move(action));
  button->setTitle(text, color);
  return button;
}

}  // namespace

int textBarButtonWidth(double textWidth) {
  const double width = textWidth + kTextEdgeShift;
  // Example: 30 points of text gives 52, raised to 66; 50.3 gives 72.3, rounded up to 73.
  return width < kButtonWidth ? kButtonWidth : static_cast<int>(std::ceil(width));
}

NavigationIOS7BarButton* setUpBackBtn(platform::ui::ScreenController& screen, BarButtonAction action) {
  const QPixmap back = QVImages::named(QStringLiteral("global_nav_back"));
  // The same image serves as normal and highlighted, so the back button shows no separate pressed
  // image.
  auto* button = imageButton(screen, Side::Left, back, back, std::move(action));
  button->setObjectName(QStringLiteral("backButton"));
  button->setAccessibleName(QStringLiteral("返回"));
  return button;
}

NavigationIOS7BarButton* setUpLeftBtnWithImage(platform::ui::ScreenController& screen, const QPixmap& image,
                                               const QPixmap& highlightImage, BarButtonAction action) {
  return imageButton(screen, Side::Left, image, highlightImage, std::move(action));
}

NavigationIOS7BarButton* setUpRightBtnWithImage(platform::ui::ScreenController& screen, const QPixmap& image,
                                                const QPixmap& highlightImage, BarButtonAction action) {
  return imageButton(screen, Side::Right, image, highlightImage, std::move(action));
}

NavigationIOS7BarButton* setUpLeftBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                              const QColor& color, BarButtonAction action) {
  return textButton(screen, Side::Left, text, color, std::move(action));
}

NavigationIOS7BarButton* setUpLeftBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                              BarButtonAction action) {
  return textButton(screen, Side::Left, text, Qt::white, std::move(action));
}

NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               const QColor& color, BarButtonAction action) {
  return textButton(screen, Side::Right, text, color, std::move(action));
}

NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               BarButtonAction action) {
  return textButton(screen, Side::Right, text, Qt::white, std::move(action));
}

NavigationIOS7BarButton* setUpRightBtnWithText(platform::ui::ScreenController& screen, const QString& text,
                                               const QColor& color, const QPixmap& image,
                                               const QPixmap& highlightImage, BarButtonAction action) {
  // Marked mixed, so its edge shift is 11 rather than 22; the width stays 66 whatever the text.
  auto* button = place(screen, Side::Right, kButtonWidth, true, std::move(action));
  button->setImages(image, highlightImage);
  button->setTitle(text, color);
  return button;
}
