#pragma once

#include "platform/ui/ScreenController.h"

#include <QString>

#include <functional>
#include <vector>

namespace platform::ui {

struct AlertAction {
  enum class Style { Default, Cancel, Destructive };
  QString title;
  Style style = Style::Default;
  // Runs after the alert has gone.
  std::function<void()> handler;
};

// An alert (a box in the middle) or an action sheet (a list rising from the
// bottom) with a title, a message and actions; present it from a screen with
// presentScreen(). Pressing an action closes it and then runs the action's
// handler. Tapping beside an action sheet counts as its cancel action.
class AlertController : public ScreenController {
  Q_OBJECT
 public:
  enum class Style { Alert, ActionSheet };

  AlertController(QString title, QString message, Style style, QObject* parent = nullptr);

  // Actions are shown in the order added, a cancel action apart from the
  // others (on the left of two alert buttons, last otherwise).
  void addAction(AlertAction action);
  const std::vector<AlertAction>& actions() const { return actions_; }

  const QString& title() const { return title_; }
  const QString& message() const { return message_; }
  Style style() const { return style_; }

  // Chooses the cancel action, or the only action of an alert that has no
  // cancel action.
  bool performEscape() override;

 protected:
  QWidget* createView() override;

 private:
  std::vector<const AlertAction*> orderedActions() const;
  void choose(const AlertAction& action);
  const AlertAction* cancelAction() const;

  QString title_;
  QString message_;
  Style style_;
  std::vector<AlertAction> actions_;
  bool chosen_ = false;
};

}  // namespace platform::ui
