/*
 * Styles a follow button. Only the title and background get a selected variant, so toggling
 * selection switches between the follow and followed looks.
 */
#include "screens/QVFollowButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"

using platform::ui::Button;

void setUpFollowButton(Button& button) {
  button.setFont(QVStyle::font(12));
  button.setCornerRadius(4);
  button.setTitle(QStringLiteral("关注"));
  button.setTitle(QStringLiteral("已关注"), Button::State::Selected);
  button.setImage(QVImages::named(QStringLiteral("global_footer_icon_add")));
  button.setImagePlacement(Button::ImagePlacement::BeforeTitle, 4);
  // Backgrounds are single-colour images, one per state.
  button.setBackgroundImage(platform::ui::solidColorImage(QVStyle::kAccentColor));
  button.setBackgroundImage(platform::ui::solidColorImage(QVStyle::kLightGrayColor), Button::State::Selected);
}
