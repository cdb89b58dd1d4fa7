/*
 * Builds the user page header: a blurred, dimmed copy of the avatar fills the view, the round
 * portrait sits at the left with the nickname and a gender mark beside it, and the followee and
 * follower counts appear under the name. Along the bottom, a shaded bar shows the song count.
 * setUpWithUser fills every view and then calls layOut, which places each part from its fitted
 * size. Subclasses can override setUpWithUser, the tap handlers and layOutBottomBar.
 */
#include "social/QVUserHeaderView.h"

#include "model/QVUserModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVImages.h"
#include "screens/QVStyle.h"
#include "social/QVSocialStyle.h"

#include <QGraphicsBlurEffect>
#include <QLabel>

using platform::ui::Button;
using platform::ui::ImageView;

namespace {

constexpr int kPortraitSide = 75;

QWidget* makeShade(QWidget* parent) {
  auto* shade = new QWidget(parent);
  shade->setAttribute(Qt::WA_StyledBackground);
  // A black overlay at alpha 51 of 255.
  shade->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 51);"));
  return shade;
}

Button* makeCountButton(QWidget* parent) {
  auto* button = new Button(parent);
  button->setFont(QVStyle::font(14));
  button->setTitleColor(Qt::white);
  return button;
}

// Sizes `widget` to fit its content.
template <class W>
QSize fitted(W* widget) {
  widget->resize(widget->sizeHint());
  return widget->size();
}

}  // namespace

QLabel* QVUserHeaderView::makeLabel(const QString& text, int pixelSize, const QColor& color,
                                    QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(QVStyle::font(pixelSize));
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
  // Clicks pass through these labels to whatever lies beneath them.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Qt stacks later siblings above earlier ones, so the construction order here is also the paint
// order: background, tint, then the portrait and the text on top. genderImageView_ and the song
// labels depend on their parents being declared first.
QVUserHeaderView::QVUserHeaderView(QWidget* parent)
    : ReusableView(parent),
      backgroundImageView_(new ImageView(this)),
      blurEffectView_(new QWidget(this)),
      portraitImageView_(new ImageView(this)),
      nameLabel_(makeLabel(QString(), 18, Qt::white, this)),
      genderBackgroundView_(makeShade(this)),
      genderImageView_(new ImageView(genderBackgroundView_)),
      followingBtn_(makeCountButton(this)),
      splitLabel_(makeLabel(QStringLiteral("/"), 14, Qt::white, this)),
      followerBtn_(makeCountButton(this)),
      bottomCoverView_(makeShade(this)),
      songCountLabel_(makeLabel(QStringLiteral("0"), 14, Qt::white, bottomCoverView_)),
      songCountTitleLabel_(
          makeLabel(QStringLiteral("歌曲"), 14, QVSocialStyle::kLightGrayColor, bottomCoverView_)) {
  backgroundImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  // Only the background copy is blurred; the effect is owned by the view it blurs.
  auto* blur = new QGraphicsBlurEffect(backgroundImageView_);
  blur->setBlurRadius(24);
  backgroundImageView_->setGraphicsEffect(blur);
  blurEffectView_->setAttribute(Qt::WA_StyledBackground);
  blurEffectView_->setStyleSheet(QStringLiteral("background: rgba(16, 16, 20, 150);"));
  portraitImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  genderImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  followingBtn_->setObjectName(QStringLiteral("followingBtn"));
  followerBtn_->setObjectName(QStringLiteral("followerBtn"));
  songCountLabel_->setObjectName(QStringLiteral("songCountLabel"));
  connect(followingBtn_, &Button::clicked, this, [this] { followingTapped(); });
  connect(followerBtn_, &Button::clicked, this, [this] { followerTapped(); });
  // A virtual call in the constructor runs this class's setUpWithUser even for a subclass, so the
  // header always starts empty with zero counts.
  setUpWithUser(nullptr);
}

// For example, a window width of 375 gives 250.
double QVUserHeaderView::heightForView() {
  return platform::BuildSettings::current().windowWidth * 2.0 / 3.0;
}

void QVUserHeaderView::setUpWithUser(const std::shared_ptr<QVUserModel>& user) {
  // The same avatar file feeds both the blurred background and the portrait.
  const auto avatar = user ? user->avatar : nullptr;
  qv_setImageWithFile(backgroundImageView_, avatar);
  qv_setImageWithFile(portraitImageView_, avatar);
  nameLabel_->setText(user ? user->nickname.value_or(QString()) : QString());
  // Gender 1 or 2 picks a mark; any other value, or no user, shows an empty pixmap.
  const quint64 gender = user ? user->gender : 0;
  genderImageView_->setImage(gender == 1   ? QVImages::named(QStringLiteral("user_icon_man"))
                             : gender == 2 ? QVImages::named(QStringLiteral("user_icon_woman"))
                                           : QPixmap());
  // With no user, each count reads 0.
  followingBtn_->setTitle(QStringLiteral("%1 关注").arg(user ? user->followeeCount : 0));
  followerBtn_->setTitle(QStringLiteral("%1 粉丝").arg(user ? user->followerCount : 0));
  songCountLabel_->setText(QString::number(user ? user->songCount : 0));
  layOut();
}

void QVUserHeaderView::followingTapped() {
  if (delegate_ != nullptr) delegate_->followingButtonClick();
}

void QVUserHeaderView::followerTapped() {
  if (delegate_ != nullptr) delegate_->followerButtonClick();
}

void QVUserHeaderView::resizeEvent(QResizeEvent* event) {
  ReusableView::resizeEvent(event);
  layOut();
}

void QVUserHeaderView::layOut() {
  const int w = width();
  const int h = height();
  backgroundImageView_->setGeometry(rect());
  blurEffectView_->setGeometry(rect());
  // x 32, centred vertically; at h = 250 the portrait's top is at 125 - 37 = 88.
  const QRect portrait(32, h / 2 - kPortraitSide / 2, kPortraitSide, kPortraitSide);
  portraitImageView_->setGeometry(portrait);
  portraitImageView_->setMask(QRegion(QRect(QPoint(), portrait.size()), QRegion::Ellipse));

  const QSize name = fitted(nameLabel_);
  const QSize following = fitted(followingBtn_);
  // The name and the following button, 8 apart, form one block centred on the portrait's centre
  // line.
  const int nameTop = portrait.center().y() - (name.height() + following.height() + 8) / 2;
  nameLabel_->move(portrait.right() + 1 + 16, nameTop);
  followingBtn_->move(nameLabel_->x(), nameTop + name.height() + 8);
  // The split label and the follower button are centred on the following button's centre line,
  // each 4 past the previous widget.
  const int countsCentre = followingBtn_->geometry().center().y();
  const QSize split = fitted(splitLabel_);
  splitLabel_->move(followingBtn_->geometry().right() + 1 + 4, countsCentre - split.height() / 2);
  const QSize follower = fitted(followerBtn_);
  followerBtn_->move(splitLabel_->geometry().right() + 1 + 4, countsCentre - follower.height() / 2);

  // The gender mark is a circle as tall as the name, placed 8 past it, with its image inset 4 on
  // each side; the inset is clamped at 0 when the name has no height.
  const int genderSide = name.height();
  genderBackgroundView_->setGeometry(nameLabel_->geometry().right() + 1 + 8, nameTop, genderSide, genderSide);
  genderBackgroundView_->setMask(QRegion(0, 0, genderSide, genderSide, QRegion::Ellipse));
  genderImageView_->setGeometry(4, 4, std::max(0, genderSide - 8), std::max(0, genderSide - 8));

  // The 50-high bar spans the full width at the bottom; layOutBottomBar is virtual, so a subclass
  // can place more items on it.
  bottomCoverView_->setGeometry(0, h - kBottomBarHeight, w, kBottomBarHeight);
  layOutBottomBar(w);
}

void QVUserHeaderView::layOutBottomBar(int barWidth) {
  // Centres the song count and its title on the bar's middle.
  centreOnBar(songCountLabel_, songCountTitleLabel_, barWidth / 2);
}

void QVUserHeaderView::centreOnBar(QLabel* count, QLabel* title, int centreX) {
  const QSize countSize = fitted(count);
  const QSize titleSize = fitted(title);
  // For example, a 10-wide count and a 28-wide title centred at x 187 give left = 187 - 46 / 2 =
  // 164, and the title then starts at 182.
  const int left = centreX - (countSize.width() + titleSize.width() + 8) / 2;
  count->move(left, (kBottomBarHeight - countSize.height()) / 2);
  title->move(left + countSize.width() + 8, (kBottomBarHeight - titleSize.height()) / 2);
}
