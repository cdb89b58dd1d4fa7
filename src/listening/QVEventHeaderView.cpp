/*
 * Lays out the event header from the bottom up: the strip at the foot, the full-width button 24
 * above it, and the description panel 24 above the button, centred and sized to the wrapped text.
 * setUpWithEvent fills the image, description and count, then lays out again, and so does
 * resizeEvent. The delegate is called through a raw pointer, with a QPointer kept beside it to
 * notice when a QObject delegate is destroyed.
 */
#include "listening/QVEventHeaderView.h"

#include "model/QVEventModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "screens/QVFillView.h"
#include "screens/QVImageLoading.h"
#include "screens/QVStyle.h"
#include "songgrid/QVBrowseStyle.h"

#include <QTextDocument>

#include <cmath>

using platform::ui::ImageView;

namespace {
constexpr int kStripHeight = 50;
constexpr int kSideMargin = 32;
constexpr int kButtonHeight = 44;
constexpr int kGap = 24;
constexpr int kPanelPadding = 12;
constexpr int kLineSpacing = 4;

}  // namespace

QVEventHeaderView::QVEventHeaderView(QWidget* parent)
    : QVPageHeaderView(QStringLiteral("投稿"), kStripHeight, parent),
      backgroundImageView_(new ImageView(this)),
      introBackgroundView_(new QVFillView(QVBrowseStyle::kShadeColor, 0, this)),
      introLabel_(makeLabel(introBackgroundView_, 14, Qt::white)),
      createBtn_(new platform::ui::Button(this)) {
  setObjectName(QStringLiteral("eventHeaderView"));
  backgroundImageView_->setContentMode(platform::ui::ContentMode::AspectFill);
  introBackgroundView_->setObjectName(QStringLiteral("introBackgroundView"));
  introLabel_->setObjectName(QStringLiteral("introLabel"));
  introLabel_->setWordWrap(true);
  introLabel_->setTextFormat(Qt::RichText);
  introLabel_->setMargin(0);
  createBtn_->setObjectName(QStringLiteral("createBtn"));
  createBtn_->setTitle(QStringLiteral("立即参与"));
  createBtn_->setTitleColor(QVStyle::kAccentColor);
  createBtn_->setFont(QVStyle::font(16));
  createBtn_->setBackgroundImage(platform::ui::solidColorImage(Qt::white));
  connect(createBtn_, &platform::ui::Button::clicked, this, &QVEventHeaderView::createBtnPress);
  addBottomStrip();
  setUpWithEvent(nullptr);
}

double QVEventHeaderView::heightForView() {
  // This keeps a 750:924 aspect; for example, a 375-wide window gives a height of 462.
  return platform::BuildSettings::current().windowWidth * 924.0 / 750;
}

void QVEventHeaderView::setDelegate(QVEventHeaderViewDelegate* delegate) {
  delegate_ = delegate;
  // dynamic_cast gives null for a delegate that is not a QObject, and then only the raw pointer
  // guards the call.
  delegateObject_ = dynamic_cast<QObject*>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

void QVEventHeaderView::createBtnPress() {
  // A destroyed QObject delegate leaves the QPointer null, so the flag pair tells a vanished
  // delegate apart from one that was never a QObject.
  const bool gone = delegateIsObject_ && delegateObject_ == nullptr;
  if (delegate_ != nullptr && !gone) delegate_->creatBtnPress();
}

void QVEventHeaderView::setUpWithEvent(const std::shared_ptr<QVEventModel>& event) {
  qv_setImageWithFile(backgroundImageView_, event ? event->cover : nullptr);
  const QString intro = event ? event->intro.value_or(QString()) : QString();
  // Line spacing 4 through the rich text's line height.
  introLabel_->setText(intro.isEmpty()
                           ? QString()
                           : QStringLiteral("<div style=\"color: white; line-height: %1px;\">%2</div>")
                                 .arg(QFontMetricsF(introLabel_->font()).height() + kLineSpacing)
                                 .arg(intro.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>")));
  setSongCount(event ? event->songCount : 0);
  layoutParts();
}

void QVEventHeaderView::resizeEvent(QResizeEvent* event) {
  QVPageHeaderView::resizeEvent(event);
  layoutParts();
}

void QVEventHeaderView::layoutParts() {
  backgroundImageView_->setGeometry(rect());
  layoutBottomStrip();
  // For example, a height of 462 gives a strip top of 412 and a button top of 412 − 24 − 44 = 344.
  const int stripTop = height() - kStripHeight;
  const int buttonWidth = width() - 2 * kSideMargin;
  const int buttonTop = stripTop - kGap - kButtonHeight;
  createBtn_->setGeometry(kSideMargin, buttonTop, buttonWidth, kButtonHeight);

  // The description's size when it may wrap at the button's width.
  QTextDocument text;
  text.setDefaultFont(introLabel_->font());
  text.setDocumentMargin(0);
  text.setHtml(introLabel_->text());
  // The wrap width is the button's width, so the panel is never wider than the button plus
  // padding.
  text.setTextWidth(buttonWidth);
  const bool empty = introLabel_->text().isEmpty();
  // idealWidth is narrower than the wrap width for short text, which shrinks the panel to fit. An
  // empty description gives 0, leaving a 24×24 panel of padding only.
  const int introWidth = empty ? 0 : std::min(buttonWidth, static_cast<int>(std::ceil(text.idealWidth())));
  const int introHeight = empty ? 0 : static_cast<int>(std::ceil(text.size().height()));
  const int panelWidth = introWidth + 2 * kPanelPadding;
  const int panelHeight = introHeight + 2 * kPanelPadding;
  // The panel is centred horizontally, with its bottom 24 above the button's top.
  introBackgroundView_->setGeometry((width() - panelWidth) / 2, buttonTop - kGap - panelHeight, panelWidth,
                                    panelHeight);
  introLabel_->setGeometry(kPanelPadding, kPanelPadding, introWidth, introHeight);
}
