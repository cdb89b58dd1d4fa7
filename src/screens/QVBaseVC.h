#pragma once

#include "platform/RouteMatcher.h"
#include "platform/ui/ScreenController.h"

#include <QPixmap>
#include <QString>

// The base of every screen: the app's background, a title in the navigation
// bar, and the parameters of the route that opened it.
class QVBaseVC : public platform::ui::ScreenController {
  Q_OBJECT
 public:
  explicit QVBaseVC(QObject* parent = nullptr);

  // The title as a white 16-point label across the bar's middle (x 80, the
  // screen width less 160 wide).
  void setTitle(const QString& title);
  // The title as an image, aspect-fit, centred in the bar.
  void setTitleImage(const QPixmap& image);
  // Width of the title text or image.
  double titleWidth() const { return titleWidth_; }
  enum class TitleKind { None, Text, Image };
  TitleKind titleKind() const { return titleKind_; }

  // What the route that opened this screen carried ("route", placeholders,
  // query items, "controller_class").
  const platform::RouteParameters& routeParameters() const { return routeParameters_; }
  void setRouteParameters(platform::RouteParameters parameters) { routeParameters_ = std::move(parameters); }

  // Lays the app's dark colour over the navigation bar of this screen's stack.
  void showDarkNavigationBar();

  virtual void scrollsToTop() {}
  // The analytics page word of this screen; empty when it reports none.
  virtual QString pageView() const { return {}; }

 protected:
  void viewDidLoad() override;

 private:
  double titleWidth_ = 0;
  TitleKind titleKind_ = TitleKind::None;
  platform::RouteParameters routeParameters_;
};
