/*
 * Fills the own page's header bar with two tabs: a button over each half for songs and drafts, the
 * draft count with its title, and a divider between the halves. Taps on either button, and the
 * inherited following and follower taps, go to the mine delegate only when one is set.
 * setUpWithUser writes the draft store's count, lets the base fill the user, then names each
 * button from its tab's count for screen readers. layOutBottomBar splits the bar width into those
 * halves.
 */
#include "social/QVMineHeaderView.h"

#include "making/QVDraftHelper.h"
#include "platform/ui/Button.h"
#include "social/QVSocialStyle.h"

#include <QLabel>

using platform::ui::Button;

QVMineHeaderView::QVMineHeaderView(QWidget* parent)
    : QVUserHeaderView(parent),
      songButton_(new Button(bottomCoverView())),
      draftButton_(new Button(bottomCoverView())),
      draftCountLabel_(makeLabel(QStringLiteral("0"), 14, Qt::white, bottomCoverView())),
      draftCountTitleLabel_(
          makeLabel(QStringLiteral("草稿"), 14, QVSocialStyle::kLightGrayColor, bottomCoverView())),
      splitLineView_(new QWidget(bottomCoverView())) {
  // Back to front: each tab's button under its own labels (the draft
  // button comes before its labels already).
  songButton_->lower();
  songButton_->setObjectName(QStringLiteral("songButton"));
  draftButton_->setObjectName(QStringLiteral("draftButton"));
  draftCountLabel_->setObjectName(QStringLiteral("draftCountLabel"));
  splitLineView_->setAttribute(Qt::WA_StyledBackground);
  // The divider lets clicks through to the buttons beneath it.
  splitLineView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  splitLineView_->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 51);"));
  connect(songButton_, &Button::clicked, this, [this] {
    if (mineDelegate_ != nullptr) mineDelegate_->songButtonClickWithView(this);
  });
  connect(draftButton_, &Button::clicked, this, [this] {
    if (mineDelegate_ != nullptr) mineDelegate_->draftButtonClickWithView(this);
  });
  // Runs this class's override with no user, so the draft count and the buttons' accessible names
  // are set before any user arrives.
  setUpWithUser(nullptr);
}

void QVMineHeaderView::setUpWithUser(const std::shared_ptr<QVUserModel>& user) {
  // The count comes from the shared draft store, not from the user, so it is written even when the
  // user is null.
  draftCountLabel_->setText(QString::number(QVDraftHelper::shared().draftCount()));
  QVUserHeaderView::setUpWithUser(user);
  // The tabs' buttons lie under their labels; a screen reader reads them as one.
  songButton_->setAccessibleName(QStringLiteral("%1 歌曲").arg(songCountLabel()->text()));
  draftButton_->setAccessibleName(QStringLiteral("%1 草稿").arg(draftCountLabel_->text()));
}

void QVMineHeaderView::followingTapped() {
  if (mineDelegate_ != nullptr) mineDelegate_->followingButtonClickWithView(this);
}

void QVMineHeaderView::followerTapped() {
  if (mineDelegate_ != nullptr) mineDelegate_->followerButtonClickWithView(this);
}

void QVMineHeaderView::layOutBottomBar(int barWidth) {
  // With barWidth 375, half is 187: the song button covers 0–186, the draft button starts at 188,
  // the divider takes column 187, and the labels centre on 93 and 281.
  const int half = barWidth / 2;
  songButton_->setGeometry(0, 0, half, kBottomBarHeight);
  draftButton_->setGeometry(barWidth - half, 0, half, kBottomBarHeight);
  centreOnBar(songCountLabel(), songCountTitleLabel(), barWidth / 4);
  centreOnBar(draftCountLabel_, draftCountTitleLabel_, barWidth * 3 / 4);
  // Inset 8 pixels from the bar's top and bottom.
  splitLineView_->setGeometry(half, 8, 1, kBottomBarHeight - 16);
}
