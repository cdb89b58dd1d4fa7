/*
 * Gives each screen the app's window colour and a title view in the navigation bar, either a
 * centred text label or an image. It records the title's width and kind for callers that lay out
 * around it.
 */
#include "screens/QVBaseVC.h"

#include "platform/BuildSettings.h"
#include "platform/ui/Metrics.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "screens/QVStyle.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {
constexpr int kTitleSideMargin = 80;
constexpr int kNavigationTitlePointSize = 16;
}  // namespace

QVBaseVC::QVBaseVC(QObject* parent) : ScreenController(parent) {}

void QVBaseVC::viewDidLoad() {
  QWidget* background = view();
  QPalette palette = background->palette();
  palette.setColor(QPalette::Window, QVStyle::kScreenBackgroundColor);
  background->setPalette(palette);
  // Without autofill, the palette colour would not be painted behind the children.
  background->setAutoFillBackground(true);
}

void QVBaseVC::setTitle(const QString& title) {
  const int screenWidth = platform::BuildSettings::current().windowWidth;
  auto* label = new QLabel(title);
  label->setObjectName(QStringLiteral("titleLabel"));
  // A 375-wide window gives a label at x 80, 215 wide and as tall as the bar.
  label->setGeometry(kTitleSideMargin, 0, screenWidth - 2 * kTitleSideMargin,
                     platform::ui::kNavigationBarHeight);
  // Pins the size just set, so later layout cannot change it.
  label->setFixedSize(label->size());
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setFont(QVStyle::font(kNavigationTitlePointSize));
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // This is the text's own width rounded up (101.2 becomes 102), not the label's; a long title can
  // be wider than the label.
  titleWidth_ = std::ceil(QFontMetricsF(label->font()).horizontalAdvance(title));
  titleKind_ = TitleKind::Text;
  navigationItem().setTitleView(label);
}

void QVBaseVC::setTitleImage(const QPixmap& image) {
  auto* imageView = new QLabel;
  imageView->setObjectName(QStringLiteral("titleImage"));
  imageView->setAttribute(Qt::WA_TranslucentBackground);
  imageView->setAlignment(Qt::AlignCenter);
  imageView->setPixmap(image);
  imageView->setFixedSize(image.size());
  // Here the width is simply the pixmap's.
  titleWidth_ = image.width();
  titleKind_ = TitleKind::Image;
  navigationItem().setTitleView(imageView);
}

void QVBaseVC::showDarkNavigationBar() {
  if (platform::ui::NavigationController* stack = navigationController()) {
    stack->navigationBar()->setBackgroundOverlayColor(QVStyle::kNavigationBarColor);
  }
}
