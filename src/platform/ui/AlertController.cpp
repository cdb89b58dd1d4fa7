/*
 * Builds the view of an alert or an action sheet: a dimmed backdrop holding a rounded box with an
 * optional header and the action buttons, plus, for a sheet, a second box below it for the cancel
 * action. orderedActions decides the button order. Button presses, performEscape and a press on
 * the backdrop all go through choose. choose lets only the first choice through and dismisses the
 * screen, handing it the action's handler.
 */
#include "platform/ui/AlertController.h"

#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

constexpr int kAlertWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kSheetButtonHeight = 57;
constexpr int kSheetMargin = 8;
constexpr int kCornerRadius = 12;

// The dimmed backdrop; a press on it (outside the box) is reported.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(std::function<void()> onPressOutside) : onPressOutside_(std::move(onPressOutside)) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 102)); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // childAt finds the boxes and their contents, so only a release on the bare backdrop counts as
    // a press outside.
    if (childAt(event->position().toPoint()) == nullptr && onPressOutside_) onPressOutside_();
  }
  // Accepting the press makes this widget receive the matching release, instead of the press going
  // on to the parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }

 private:
  std::function<void()> onPressOutside_;
};

QLabel* makeLabel(const QString& text, int pointSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  // The size is set in pixels, whatever the parameter's name.
  font.setPixelSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet("color: black; background: transparent;");
  return label;
}

QPushButton* makeButton(const AlertAction& action, int height, QWidget* parent) {
  auto* button = new QPushButton(action.title, parent);
  button->setObjectName("alertAction");
  button->setFixedHeight(height);
  button->setFlat(true);
  const char* colour = action.style == AlertAction::Style::Destructive ? "#ff3b30" : "#007aff";
  // Cancel actions are bold. Buttons of alert height get 17 px text and sheet buttons get 20 px.
  const char* weight = action.style == AlertAction::Style::Cancel ? "bold" : "normal";
  button->setStyleSheet(QString("QPushButton { color: %1; font-size: %2px; font-weight: %3; border: none;"
                                " border-top: 1px solid #dbdbdf; background: transparent; }"
                                " QPushButton:pressed { background: #e5e5ea; }")
                            .arg(colour)
                            .arg(height == kButtonHeight ? 17 : 20)
                            .arg(weight));
  return button;
}

QWidget* makeBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName("alertBox");
  // Without this attribute a plain QWidget does not paint its style-sheet background or rounded
  // corners.
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QString("#alertBox { background: #f9f9f9; border-radius: %1px; }").arg(kCornerRadius));
  return box;
}

}  // namespace

AlertController::AlertController(QString title, QString message, Style style, QObject* parent)
    : ScreenController(parent), title_(std::move(title)), message_(std::move(message)), style_(style) {
  setPresentationStyle(PresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

const AlertAction* AlertController::cancelAction() const {
  // If several actions have the cancel style, the first one found is the cancel action.
  for (const auto& action : actions_) {
    if (action.style == AlertAction::Style::Cancel) return &action;
  }
  return nullptr;
}

std::vector<const AlertAction*> AlertController::orderedActions() const {
  std::vector<const AlertAction*> ordered;
  for (const auto& action : actions_) {
    if (&action != cancelAction()) ordered.push_back(&action);
  }
  const AlertAction* cancel = cancelAction();
  if (cancel == nullptr) return ordered;
  // Counts every action. For example, an alert with [OK, Cancel] becomes [Cancel, OK], while a
  // sheet with [A, Cancel, B] becomes [A, B, Cancel].
  const bool cancelFirst = style_ == Style::Alert && actions_.size() == 2;
  ordered.insert(cancelFirst ? ordered.begin() : ordered.end(), cancel);
  return ordered;
}

bool AlertController::performEscape() {
  const AlertAction* escape = cancelAction();
  // With no cancel action, a lone action of either style serves. With two or more actions, escape
  // is refused and false is returned.
  if (escape == nullptr && actions_.size() == 1) escape = &actions_.front();
  if (escape == nullptr) return false;
  choose(*escape);
  return true;
}

void AlertController::choose(const AlertAction& action) {
  // Blocks a second press or an escape while the screen is already going away, so at most one
  // handler is passed on.
  if (chosen_) return;
  chosen_ = true;
  dismissScreen(true, action.handler);
}

QWidget* AlertController::createView() {
  auto* backdrop = new Backdrop([this] {
    // An alert ignores presses outside its box; a sheet without a cancel action does too.
    if (style_ == Style::ActionSheet && cancelAction() != nullptr) choose(*cancelAction());
  });
  backdrop->setObjectName(style_ == Style::Alert ? "alert" : "actionSheet");
  auto* column = new QVBoxLayout(backdrop);
  column->setContentsMargins(kSheetMargin, kSheetMargin, kSheetMargin, kSheetMargin);
  column->setSpacing(kSheetMargin);

  QWidget* box = makeBox(backdrop);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(0, 0, 0, 0);
  boxColumn->setSpacing(0);
  // The header is left out when both texts are empty. Sheet titles are 13 px regular, while alert
  // titles are 17 px bold.
  if (!title_.isEmpty() || !message_.isEmpty()) {
    auto* header = new QVBoxLayout();
    header->setContentsMargins(16, 19, 16, 18);
    header->setSpacing(4);
    const bool sheet = style_ == Style::ActionSheet;
    if (!title_.isEmpty()) header->addWidget(makeLabel(title_, sheet ? 13 : 17, !sheet, box));
    if (!message_.isEmpty()) header->addWidget(makeLabel(message_, 13, false, box));
    boxColumn->addLayout(header);
  }

  const auto ordered = orderedActions();
  // Two alert buttons sit side by side; any other count is stacked.
  const bool sideBySide = style_ == Style::Alert && ordered.size() == 2;
  QBoxLayout* buttons =
      sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout()) : static_cast<QBoxLayout*>(new QVBoxLayout());
  buttons->setSpacing(0);
  boxColumn->addLayout(buttons);
  const int buttonHeight = style_ == Style::Alert ? kButtonHeight : kSheetButtonHeight;
  QWidget* cancelBox = nullptr;
  for (const AlertAction* action : ordered) {
    // In a sheet, the cancel action goes in its own box under the main one, and the button is
    // parented to that box.
    const bool separate = style_ == Style::ActionSheet && action->style == AlertAction::Style::Cancel;
    QWidget* owner = box;
    if (separate) {
      cancelBox = makeBox(backdrop);
      auto* cancelColumn = new QVBoxLayout(cancelBox);
      cancelColumn->setContentsMargins(0, 0, 0, 0);
      owner = cancelBox;
    }
    QPushButton* button = makeButton(*action, buttonHeight, owner);
    // The slot keeps an index into actions_, not the pointer from ordered. For example, ordered[0]
    // pointing at actions_[1] gives index 1.
    const std::size_t index = static_cast<std::size_t>(action - actions_.data());
    connect(button, &QPushButton::clicked, this, [this, index] { choose(actions_[index]); });
    if (separate) {
      cancelBox->layout()->addWidget(button);
    } else {
      buttons->addWidget(button);
    }
  }

  if (style_ == Style::Alert) {
    // The alert box has a fixed width, and equal stretches above and below centre it vertically.
    box->setFixedWidth(kAlertWidth);
    column->addStretch();
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addStretch();
  } else {
    // A single stretch above pushes the sheet's boxes down to the bottom.
    column->addStretch();
    const std::size_t boxedActions = ordered.size() - (cancelBox != nullptr ? 1 : 0);
    // A sheet holding only a cancel action and no texts leaves the main box empty, so it is hidden
    // and only the cancel box shows.
    if (boxedActions > 0 || !title_.isEmpty() || !message_.isEmpty()) {
      column->addWidget(box);
    } else {
      box->hide();
    }
    if (cancelBox != nullptr) column->addWidget(cancelBox);
  }
  return backdrop;
}

}  // namespace platform::ui
