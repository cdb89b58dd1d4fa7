/*
 * Builds and lays out the song page's info row. The constructor creates every subview once, wires
 * each button to its handler and lays out a cell with no song. setUpWithSong fills texts and
 * states from the song, then lays out again only the lower rows, whose heights depend on the tags,
 * intro and lyric texts. heightForSong does similar arithmetic without a cell, so the list can
 * size the row in advance. Taps on links and buttons are passed to the delegate, which handles
 * routes, follows, votes, share and more.
 */
#include "listening/QVSongInfoCell.h"

#include "listening/QVListeningImages.h"
#include "model/QVLrcHelper.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/Dispatch.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/HairlineView.h"
#include "screens/QVFillView.h"
#include "screens/QVFollowButton.h"
#include "screens/QVImageLoading.h"
#include "screens/QVStyle.h"
#include "screens/Routes.h"
#include "services/QVTracker.h"
#include "songgrid/QVBrowseStyle.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include <cmath>

using platform::ui::AttributedLabel;
using platform::ui::Button;
using platform::ui::TextRange;

namespace {

const QColor kSeparatorColor(220, 220, 220);
constexpr int kMargin = 12;
constexpr int kContainerHeight = 105;
constexpr int kBarTop = 56;
constexpr int kBarHeight = 49;
// Lower rows are measured from 169.5, half a point below the separator's top at 169.
constexpr int kIntroSepTop = 169;
constexpr double kIntroSepBottom = 169.5;
constexpr int kFontSize = 14;

// A missing text reads as empty, so callers test isEmpty rather than presence.
QString textOf(const std::optional<QString>& text) { return text.value_or(QString()); }

// Missing tags read as an empty list.
std::vector<QString> tagNamesOf(const QVSongModel& song) {
  return song.tagNames.value_or(std::vector<QString>());
}

// The height of `text` at the cell's 14 points, wrapped at `width`.
double textHeight(const QString& text, double width) {
  return AttributedLabel::sizeThatFits(text, QVStyle::font(kFontSize), width).height();
}

AttributedLabel* makeTextLabel(QWidget* parent, const QString& name) {
  auto* label = new AttributedLabel(parent);
  label->setObjectName(name);
  label->setFont(QVStyle::font(kFontSize));
  label->setTextColor(QVBrowseStyle::kDarkGrayText);
  return label;
}

Button* makeBarButton(QWidget* parent, const QString& name, const QString& title, const QString& image) {
  auto* button = new Button(parent);
  button->setObjectName(name);
  button->setFont(QVStyle::font(12));
  button->setTitle(title);
  button->setTitleColor(QVBrowseStyle::kDarkGrayText);
  button->setImage(listeningImage(image));
  // Icon before the title, 6 points apart.
  button->setImagePlacement(Button::ImagePlacement::BeforeTitle, 6);
  return button;
}

// The short upright line on the left edge of a bar button.
platform::ui::HairlineView* makeDivider(Button* button) {
  // Parented to the button, so its geometry in layOutUpperBlock is relative to the button's own
  // left edge.
  auto* divider = new platform::ui::HairlineView(kSeparatorColor, button);
  divider->setObjectName(QStringLiteral("divider"));
  return divider;
}

// The top is rounded to the nearest point and the height rounded up: a top of 181.5 becomes 182,
// and a text 40.2 high gets 41.
void place(QWidget* view, double top, double height, int width) {
  view->setGeometry(kMargin, static_cast<int>(std::lround(top)), width - 2 * kMargin,
                    static_cast<int>(std::ceil(height)));
}

}  // namespace

// Members are initialised in declaration order, so shareBtn_ and moreBtn_ exist before their
// dividers are made. Upper views are children of the white container; the name, tune, tags, intro
// and words are children of the cell, over its translucent background.
QVSongInfoCell::QVSongInfoCell(QWidget* parent)
    : ListCell(parent),
      containerView_(new QVFillView(Qt::white, 0, this)),
      avatarBtn_(new Button(containerView_)),
      nicknameLabel_(QVBrowseStyle::makeLabel(containerView_, 14, QVBrowseStyle::kDarkGrayText)),
      createTimeLabel_(QVBrowseStyle::makeLabel(containerView_, 12, QVBrowseStyle::kLightGrayText)),
      followBtn_(new Button(containerView_)),
      voteBtn_(makeBarButton(containerView_, QStringLiteral("voteBtn"), QStringLiteral("0"),
                             QStringLiteral("song_icon_like_normal"))),
      shareBtn_(makeBarButton(containerView_, QStringLiteral("shareBtn"), QStringLiteral("分享"),
                              QStringLiteral("song_icon_share"))),
      moreBtn_(makeBarButton(containerView_, QStringLiteral("moreBtn"), QStringLiteral("更多"),
                             QStringLiteral("song_icon_more"))),
      shareDivider_(makeDivider(shareBtn_)),
      moreDivider_(makeDivider(moreBtn_)),
      songNameLabel_(QVBrowseStyle::makeLabel(this, 14, QVBrowseStyle::kDarkGrayText)),
      originalSongSingerLabel_(makeTextLabel(this, QStringLiteral("originalSongSingerLabel"))),
      introSepLine_(new platform::ui::HairlineView(kSeparatorColor, this)),
      tagNamesLabel_(makeTextLabel(this, QStringLiteral("tagNamesLabel"))),
      introLabel_(makeTextLabel(this, QStringLiteral("introLabel"))),
      lyricSepLine_(new platform::ui::HairlineView(kSeparatorColor, this)),
      lyricLabel_(makeTextLabel(this, QStringLiteral("lyricLabel"))) {
  setAttribute(Qt::WA_TranslucentBackground);
  containerView_->setObjectName(QStringLiteral("containerView"));
  avatarBtn_->setObjectName(QStringLiteral("avatarBtn"));
  avatarBtn_->setCornerRadius(18);
  avatarBtn_->setImageFillsButton(true);
  nicknameLabel_->setObjectName(QStringLiteral("nicknameLabel"));
  createTimeLabel_->setObjectName(QStringLiteral("createTimeLabel"));
  followBtn_->setObjectName(QStringLiteral("followBtn"));
  setUpFollowButton(*followBtn_);
  const QPixmap voted = listeningImage(QStringLiteral("song_icon_like_selected"));
  // The same picture serves both selected states, so a pressed voted button keeps the filled icon.
  voteBtn_->setImage(voted, Button::State::Selected);
  voteBtn_->setImage(voted, Button::State::SelectedHighlighted);
  songNameLabel_->setObjectName(QStringLiteral("songNameLabel"));
  introSepLine_->setObjectName(QStringLiteral("introSepLine"));
  lyricSepLine_->setObjectName(QStringLiteral("lyricSepLine"));
  connect(avatarBtn_, &Button::clicked, this, &QVSongInfoCell::avatarBtnPressed);
  connect(followBtn_, &Button::clicked, this, &QVSongInfoCell::followBtnPressed);
  connect(voteBtn_, &Button::clicked, this, &QVSongInfoCell::voteBtnPressed);
  connect(shareBtn_, &Button::clicked, this, &QVSongInfoCell::shareBtnPressed);
  connect(moreBtn_, &Button::clicked, this, &QVSongInfoCell::moreBtnPressed);
  // Sized for no song, which gives 169, before the first layout.
  resize(platform::BuildSettings::current().windowWidth, static_cast<int>(heightForSong(nullptr)));
  layOutUpperBlock();
  layOutLowerBlock();
}

double QVSongInfoCell::heightForSong(const std::shared_ptr<QVSongModel>& song) {
  return heightForSong(song, platform::BuildSettings::current().windowWidth);
}

double QVSongInfoCell::heightForSong(const std::shared_ptr<QVSongModel>& song, double screenWidth) {
  // Text width is the screen less a 12-point margin on each side: 375 gives 351.
  const double width = screenWidth - 2 * kMargin;
  const QString intro = song ? textOf(song->intro) : QString();
  const QString tags = tagText(song);
  const bool hasTags = !tags.isEmpty();
  const bool hasIntro = !intro.isEmpty();
  double height = hasTags || hasIntro ? 177 : 169;
  if (hasTags) height += textHeight(tags, width) + 4;
  if (hasTags && hasIntro) height += 8;
  if (hasIntro) height += textHeight(intro, width);
  if (hasTags || hasIntro) height += 8;
  const QString words = lyricText(song);
  // A lyric adds 8 above its text and 8 below.
  if (!words.isEmpty()) height += 8 + textHeight(words, width) + 8;
  return height;
}

QString QVSongInfoCell::tagText(const std::shared_ptr<QVSongModel>& song) {
  QString text;
  if (!song) return text;
  // Tags "a" and "bc" give "#a #bc ", with a trailing space.
  for (const QString& name : tagNamesOf(*song)) text += QStringLiteral("#%1 ").arg(name);
  return text;
}

QString QVSongInfoCell::lyricText(const std::shared_ptr<QVSongModel>& song) {
  QString text;
  if (!song || !song->lrc) return text;
  // A lyric that fails to parse gives an empty text, so the cell shows no lyric row.
  const auto lines = QVLrcHelper::parseLyric(*song->lrc);
  if (!lines) return text;
  // Every line, the last included, ends with a line break.
  for (const auto& line : *lines) text += textOf(line->lyric) + QLatin1Char('\n');
  return text;
}

void QVSongInfoCell::setUpWithSong(const std::shared_ptr<QVSongModel>& song) {
  song_ = song;
  // With no song or no owner the author fields are emptied, so a reused cell keeps nothing from
  // its last song.
  const auto owner = song_ ? song_->owner : nullptr;
  qv_setBackgroundImageWithFile(avatarBtn_, owner ? owner->avatar : nullptr);
  nicknameLabel_->setText(owner ? textOf(owner->nickname) : QString());
  // createTime is read as seconds since the epoch and shown as year/month/day in local time.
  createTimeLabel_->setText(song_ ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(song_->createTime))
                                        .toString(QStringLiteral("yyyy/MM/dd"))
                                  : QString());
  followBtn_->setSelected(owner && owner->hasFollowed);
  voteBtn_->setSelected(song_ && song_->hasVoted);
  voteBtn_->setTitle(QString::number(song_ ? song_->voteCount : 0));
  songNameLabel_->setText(song_ ? textOf(song_->name) : QString());
  setUpTuneAndSinger();
  setUpTags();
  const QString intro = song_ ? textOf(song_->intro) : QString();
  introLabel_->setText(intro);
  lyricLabel_->setText(lyricText(song_));
  // Only the lower block is laid out again, since the upper block depends on width alone.
  layOutLowerBlock();
}

void QVSongInfoCell::setUpTuneAndSinger() {
  const QString tuneName = song_ && song_->tune ? textOf(song_->tune->name) : QString();
  const QString singerName = song_ && song_->singer ? textOf(song_->singer->name) : QString();
  QString text;
  std::optional<TextRange> tuneRange;
  std::optional<TextRange> singerRange;
  // Example: tune "A" and singer "B" give "原曲/A    歌手/B", with the tune link at (3, 1) and the
  // singer link at (11, 1); a singer alone gives "歌手/B" with its link at (3, 1).
  if (!tuneName.isEmpty()) {
    text = QStringLiteral("原曲/");
    tuneRange = TextRange{static_cast<int>(text.size()), static_cast<int>(tuneName.size())};
    text += tuneName;
  }
  if (!singerName.isEmpty()) {
    text += text.isEmpty() ? QStringLiteral("歌手/") : QStringLiteral("    歌手/");
    singerRange = TextRange{static_cast<int>(text.size()), static_cast<int>(singerName.size())};
    text += singerName;
  }
  originalSongSingerLabel_->setText(text);
  // The route goes out on the main queue after the tap has been handled.
  const auto linkTo = [this](const QString& event, const QString& route) {
    // The closure keeps a QPointer rather than a raw this, and the event is tracked at tap time,
    // before the route is passed on.
    return [cell = QPointer<QVSongInfoCell>(this), event, route] {
      QVTracker::trackEvent(event);
      platform::onMainThreadWhileAlive(cell, [route](QVSongInfoCell& self) {
        // delegate_ is checked when the queued call runs, because it may have been cleared after
        // the tap.
        if (self.delegate_) self.delegate_->showVCWithRoute(route);
      });
    };
  };
  // tuneRange is set only when song_->tune has a non-empty name, so song_->tune below is not null;
  // the same holds for singerRange and song_->singer.
  if (tuneRange) {
    originalSongSingerLabel_->addLink(
        *tuneRange, QVStyle::kAccentColor,
        linkTo(QStringLiteral("song_tune.click"), Routes::tune(textOf(song_->tune->_id))));
  }
  if (singerRange) {
    originalSongSingerLabel_->addLink(
        *singerRange, QVStyle::kAccentColor,
        linkTo(QStringLiteral("song_singer.click"), Routes::singer(textOf(song_->singer->_id))));
  }
}

void QVSongInfoCell::setUpTags() {
  // The text is set before the null check, so a null song clears the label.
  tagNamesLabel_->setText(tagText(song_));
  if (!song_) return;
  int location = 0;
  for (const QString& name : tagNamesOf(*song_)) {
    const int length = static_cast<int>(name.size()) + 2;  // "#", the name and a space
    // Ranges follow tagText's layout: tags "a" and "bc" get links at (0, 3) and (3, 4).
    tagNamesLabel_->addLink({location, length}, QVStyle::kAccentColor, [this, name] {
      if (delegate_) delegate_->tagPressWithName(name);
    });
    location += length;
  }
}

void QVSongInfoCell::resizeEvent(QResizeEvent* event) {
  // A width change moves both blocks, so both are laid out again.
  ListCell::resizeEvent(event);
  layOutUpperBlock();
  layOutLowerBlock();
}

void QVSongInfoCell::layOutUpperBlock() {
  const int w = width();
  // The bar is split in thirds: at 376 wide, vote and share get 125 each and more gets 126, taking
  // the remainder.
  const int third = w / 3;
  containerView_->setGeometry(0, 0, w, kContainerHeight);
  avatarBtn_->setGeometry(kMargin, kMargin, 36, 36);
  nicknameLabel_->setGeometry(56, 12, w - 146, 20);
  createTimeLabel_->setGeometry(56, 32, w - 146, 16);
  followBtn_->setGeometry(w - 82, 15, 70, 30);
  voteBtn_->setGeometry(0, kBarTop, third, kBarHeight);
  shareBtn_->setGeometry(third, kBarTop, third, kBarHeight);
  moreBtn_->setGeometry(2 * third, kBarTop, w - 2 * third, kBarHeight);
  for (platform::ui::HairlineView* divider : {shareDivider_, moreDivider_}) {
    // Each divider sits at its button's left edge; integer halves of 49 give a top of 12 and a
    // height of 24.
    divider->setGeometry(0, kBarHeight / 4, 1, kBarHeight / 2);
  }
  songNameLabel_->setGeometry(kMargin, 117, w - 2 * kMargin, 18);
  originalSongSingerLabel_->setGeometry(kMargin, 143, w - 2 * kMargin, 18);
  introSepLine_->setGeometry(kMargin, kIntroSepTop, w - 2 * kMargin, 1);
}

void QVSongInfoCell::layOutLowerBlock() {
  const int w = width();
  const double textWidth = w - 2 * kMargin;
  // Presence is read from the label texts that setUpWithSong set, so layout needs no song.
  const bool hasTags = !tagNamesLabel_->text().isEmpty();
  const bool hasIntro = !introLabel_->text().isEmpty();
  const bool hasWords = !lyricLabel_->text().isEmpty();
  introSepLine_->setVisible(hasTags || hasIntro);
  tagNamesLabel_->setVisible(hasTags);
  introLabel_->setVisible(hasIntro);
  lyricSepLine_->setVisible(hasWords);
  lyricLabel_->setVisible(hasWords);

  // Example: tags 20 high take ceil(24) = 24 and are placed at 181.5, rounded to 182, and y
  // becomes 205.5. An intro 20 high then goes at 213.5, rounded to 214, and y becomes 233.5.
  double y = kIntroSepBottom;
  if (hasTags) {
    const double height = std::ceil(tagNamesLabel_->sizeThatFits(textWidth).height() + 4);
    place(tagNamesLabel_, y + 12, height, w);
    y += 12 + height;
  }
  if (hasIntro) {
    const double height = introLabel_->sizeThatFits(textWidth).height();
    place(introLabel_, y + 8, height, w);
    y += 8 + height;
  }
  if (hasWords) {
    place(lyricSepLine_, y + 12, 1, w);
    // Only half of the separator's 1 point is added before the lyric's 12-point gap.
    y += 12 + 0.5;
    place(lyricLabel_, y + 12, lyricLabel_->sizeThatFits(textWidth).height(), w);
  }
}

void QVSongInfoCell::avatarBtnPressed() {
  // Without a delegate, a song or an owner, the tap does nothing.
  if (!delegate_ || !song_ || !song_->owner) return;
  delegate_->showVCWithRoute(Routes::user(textOf(song_->owner->_id)));
}

void QVSongInfoCell::followBtnPressed() {
  // Following needs the delegate's login answer. The new state is the opposite of the button's
  // selection, and it is written to the button and the model before the delegate is told.
  if (!delegate_ || !song_ || !song_->owner || !delegate_->isLogin()) return;
  const bool followed = !followBtn_->isSelected();
  followBtn_->setSelected(followed);
  song_->owner->hasFollowed = followed;
  if (followed) {
    delegate_->follow();
  } else {
    delegate_->unfollow();
  }
}

void QVSongInfoCell::voteBtnPressed() {
  if (!delegate_ || !song_ || !delegate_->isLogin()) return;
  // The button takes its state and count from the change, and the same change goes to the
  // delegate.
  const QVVoteChange change = QVVoteChange::toggle(song_);
  voteBtn_->setSelected(change.votedAfter);
  voteBtn_->setTitle(QString::number(change.countAfter));
  if (change.votedAfter) {
    delegate_->vote(change);
  } else {
    delegate_->unvote(change);
  }
}

// Share and more need no login or song; they only forward the tap to the delegate.
void QVSongInfoCell::shareBtnPressed() {
  if (delegate_) delegate_->share();
}

void QVSongInfoCell::moreBtnPressed() {
  if (delegate_) delegate_->more();
}
