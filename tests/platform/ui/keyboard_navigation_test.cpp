/*
 * Tests keyboard navigation in a Window whose NavigationController holds a FocusScreen with a line
 * edit, a button and a 40-row table. SetUp activates the window and clears any initial focus, so
 * every test starts with nothing focused. press sends a key to the focused widget, or to the
 * active window when nothing has focus. focusedText names the focus target by cell label, button
 * text or class name, so expectations read as row numbers or titles. The tests cover Tab order and
 * wrap-around, Enter and Space, arrow keys with scrolling, focus kept inside an alert, Escape, the
 * focus ring, links inside a label, and keys held back during a transition.
 */
#include "platform/ui/AlertController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyboardNavigation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TransitionInputBlock.h"
#include "platform/ui/Window.h"

#include "UiTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
namespace {

using tunora::test::waitUntil;

// The cell's label is a child parented to the cell; its text, the row number, is what focusedText
// reports for a focused cell.
class FocusCell : public ListCell {
 public:
  FocusCell() : label(new QLabel(this)) {}
  QLabel* label;
};

// A list of 40 rows, 60 points each; remembers the rows chosen.
class FocusRows : public TableViewDataSource, public TableViewDelegate {
 public:
  // Row numbers in the order they were selected, with repeats kept, so two activations of one row
  // show up twice.
  std::vector<int> chosen;
  int numberOfSectionsInTableView(TableView&) override { return 1; }
  int numberOfRowsInSection(TableView&, int) override { return 40; }
  ListCell* cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
    // The static_cast relies on "row" dequeuing a FocusCell, which holds because FocusScreen
    // registers FocusCell under that identifier before reloading.
    auto* cell = static_cast<FocusCell*>(table.dequeueReusableCell("row"));
    cell->label->setText(QString::number(indexPath.row()));
    return cell;
  }
  // With 60-point rows in a 557-point table, rows 0 to 8 fill 0..540 and row 9 (540..600) is cut
  // off at the bottom; the Backtab test relies on this.
  double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 60; }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    chosen.push_back(indexPath.row());
  }
};

// A screen with a field, a button under it and the list below them.
class FocusScreen : public ScreenController {
 public:
  FocusRows rows;
  QLineEdit* field = nullptr;
  Button* button = nullptr;
  TableView* table = nullptr;
  int presses = 0;

 protected:
  // The field and button share the row at y = 70 and the table starts at y = 110, which fixes the
  // reading order field, button, then cells.
  void viewDidLoad() override {
    field = new QLineEdit(view());
    field->setGeometry(20, 70, 200, 30);
    button = new Button(view());
    button->setTitle(QStringLiteral("按钮"));
    button->setGeometry(240, 70, 100, 30);
    QObject::connect(button, &Button::clicked, [this] { ++presses; });
    table = new TableView(view());
    table->setGeometry(0, 110, 375, 557);
    // The cell class is registered before reloadData so the first dequeue already finds "row".
    table->registerCellClass<FocusCell>("row");
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
  }
};

class KeyboardNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<Window>();
    home = new FocusScreen;
    stack = new NavigationController(home);
    window->setRootScreen(stack);
    window->makeKeyAndVisible();
    // Key delivery and QApplication::focusWidget depend on the window being active, so the setup
    // waits for activation before any test sends keys.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // With no focus left from showing the window, the first Tab lands on the first stop, the
    // field.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }

  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : QApplication::activeWindow(), key, modifiers);
  }
  static QString focusedText() {
    QWidget* focused = QApplication::focusWidget();
    // dynamic_cast is used here because FocusCell declares no Q_OBJECT, so qobject_cast cannot
    // recognise it.
    if (auto* cell = dynamic_cast<FocusCell*>(focused)) return cell->label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) return button->text();
    // A widget that is neither a FocusCell nor a button is named by its class; with no focus at
    // all the result is an empty string.
    return focused != nullptr ? focused->metaObject()->className() : QString();
  }
  // The ring is looked up by object name on each call and may not exist before the keyboard is
  // first used.
  QWidget* ring() const { return window->findChild<QWidget*>(QStringLiteral("focusRing")); }

  std::unique_ptr<Window> window;
  FocusScreen* home = nullptr;
  NavigationController* stack = nullptr;
};

TEST_F(KeyboardNavigationTest, TabVisitsFieldButtonAndTheShownCellsInReadingOrderAndComesRound) {
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), home->field);
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), home->button);
  QStringList visited;
  // After the button, five more Tabs should land on rows 0 to 4 in turn.
  for (int step = 0; step < 5; ++step) {
    press(Qt::Key_Tab);
    visited << focusedText();
  }
  EXPECT_EQ(visited, QStringList({"0", "1", "2", "3", "4"}));
  home->field->setFocus(Qt::TabFocusReason);
  // Backtab from the first stop wraps to the last one.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  // Round to the last stop: the lowest row that shows, which now shows whole.
  ASSERT_NE(dynamic_cast<FocusCell*>(QApplication::focusWidget()), nullptr);
  // Row 9 is the lowest row that shows at all, since it starts at 540 in a 557-point viewport;
  // being focused must scroll it into full view.
  EXPECT_EQ(focusedText(), "9");
  const QRect shown = home->table->viewport()->rect();
  // The cell's origin is mapped into viewport coordinates so it can be compared with the
  // viewport's own rect.
  EXPECT_TRUE(shown.contains(QRect(QApplication::focusWidget()->mapTo(home->table->viewport(), QPoint()),
                                   QApplication::focusWidget()->size())));
}

TEST_F(KeyboardNavigationTest, EnterAndSpacePressTheFocusedButtonAndTapTheFocusedCell) {
  home->button->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  press(Qt::Key_Space);
  // Return and Space each press the button once, giving two presses.
  EXPECT_EQ(home->presses, 2);
  // IndexPath {0, 2} is section 0, row 2; the keypad Enter and Space each select it, so row 2 is
  // recorded twice.
  home->table->cellForRowAtIndexPath({0, 2})->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Enter);
  press(Qt::Key_Space);
  EXPECT_EQ(home->rows.chosen, std::vector<int>({2, 2}));
}

TEST_F(KeyboardNavigationTest, ArrowsMoveBetweenCellsAndScrollTheListToTheNext) {
  home->table->cellForRowAtIndexPath({0, 0})->setFocus(Qt::TabFocusReason);
  // Up on the first row keeps the focus on row 0.
  press(Qt::Key_Up);
  EXPECT_EQ(focusedText(), "0");
  // Row 15 spans 900..960, well below the 557-point viewport, so the Down presses must scroll the
  // list as they go.
  for (int row = 1; row <= 15; ++row) {
    press(Qt::Key_Down);
    ASSERT_EQ(focusedText(), QString::number(row));
  }
  // The focused row shows whole.
  const QRect shown = home->table->viewport()->rect();
  const QRect focused(QApplication::focusWidget()->mapTo(home->table->viewport(), QPoint()),
                      QApplication::focusWidget()->size());
  EXPECT_TRUE(shown.contains(focused)) << focused.y() << " in " << shown.height();
  press(Qt::Key_Up);
  // Up moves back one row without jumping to the top of what is shown.
  EXPECT_EQ(focusedText(), "14");
}

TEST_F(KeyboardNavigationTest, TabStaysInsideAnAlertAndEscChoosesItsCancelAction) {
  bool cancelled = false;
  auto* alert =
      new AlertController(QStringLiteral("是否保存为草稿？"), QString(), AlertController::Style::Alert);
  alert->addAction({QStringLiteral("保存"), AlertAction::Style::Default, {}});
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, [&] { cancelled = true; }});
  // The alert is shown without animation so the focus checks can start at once.
  ASSERT_TRUE(home->presentScreen(alert, false));
  // Four Tabs are more than the alert's two actions, so the focus has to wrap while staying inside
  // the alert.
  for (int step = 0; step < 4; ++step) {
    press(Qt::Key_Tab);
    EXPECT_TRUE(alert->view()->isAncestorOf(QApplication::focusWidget())) << focusedText().toStdString();
  }
  // Escape runs the action whose style is Cancel; the wait allows for it running after the
  // dismissal.
  press(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return cancelled; }));
  EXPECT_EQ(home->presentedScreen(), nullptr);
}

TEST_F(KeyboardNavigationTest, EscPressesTheBackButtonOfAPushedScreenAndLeavesTheFirstAlone) {
  auto* next = new FocusScreen;
  auto* back = new Button;
  back->setTitle(QStringLiteral("返回"));
  // Clicking the back button pops without animation, so the first check after Escape can follow at
  // once.
  QObject::connect(back, &Button::clicked, [&] { stack->popScreen(false); });
  next->navigationItem().setLeftItem(back);
  stack->pushScreen(next, false);
  // Focus is placed inside the pushed screen so Escape has a target there.
  next->view()->setFocus();
  press(Qt::Key_Escape);
  EXPECT_EQ(stack->topScreen(), home);
  // On the root screen there is no back button, so a second Escape leaves the stack unchanged.
  press(Qt::Key_Escape);
  EXPECT_EQ(stack->topScreen(), home);
}

TEST_F(KeyboardNavigationTest, TheFocusRingShowsOnceTheKeyboardIsUsedAndGoesWithAClick) {
  // A mouse click must not bring up the ring, which is either not yet created or hidden.
  QTest::mouseClick(home->button, Qt::LeftButton);
  EXPECT_TRUE(ring() == nullptr || !ring()->isVisible());
  press(Qt::Key_Tab);
  ASSERT_NE(ring(), nullptr);
  EXPECT_TRUE(ring()->isVisible());
  const QRect around = ring()->geometry();
  // The ring's geometry is in window coordinates, so the focused widget's rect is mapped into the
  // window before the check.
  EXPECT_TRUE(around.contains(QRect(QApplication::focusWidget()->mapTo(window.get(), QPoint()),
                                    QApplication::focusWidget()->size())));
  QTest::mouseClick(home->field, Qt::LeftButton);
  EXPECT_FALSE(ring()->isVisible());
}

// Links in a text are controls a click reaches, so the keyboard reaches
// them too: one stop per link, in reading order, before the controls below.
TEST_F(KeyboardNavigationTest, TabReachesEachLinkOfATextAndEnterOrSpaceFollowsIt) {
  // The label at y = 20 sits above the field, so its links come first in reading order.
  auto* label = new AttributedLabel(home->view());
  label->setGeometry(20, 20, 335, 40);
  QStringList followed;
  // setUp is a std::function captured by reference so the second link's handler can call it again
  // and swap in new text.
  std::function<void(const QString&)> setUp = [&](const QString& text) {
    label->setText(text);
    // Link ranges are {start, length}: {0, 2} covers the first two characters and {3, 2} the two
    // after the separator.
    label->addLink({0, 2}, Qt::blue, [&] { followed << label->text().left(2); });
    // Following the second link shows other text, as a reused cell does.
    label->addLink({3, 2}, Qt::blue, [&] {
      followed << label->text().mid(3, 2);
      // The text and links are replaced from inside a running link handler, which the focus
      // handling has to survive.
      setUp(QStringLiteral("新歌/歌手"));
    });
  };
  setUp(QStringLiteral("原曲/小鱼"));
  label->show();

  press(Qt::Key_Tab);
  EXPECT_EQ(focusedText(), "原曲");
  press(Qt::Key_Return);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedText(), "小鱼");
  press(Qt::Key_Space);
  EXPECT_EQ(followed, QStringList({"原曲", "小鱼"}));

  // The new text's links take the place of the old ones, the focus staying
  // on the link in the same place.
  EXPECT_EQ(focusedText(), "歌手");
  // Backtab from the second new link reaches the first new link.
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusedText(), "新歌");
  press(Qt::Key_Tab);
  // Two Tabs leave the label's two link stops and reach the field below.
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), home->field);
}

TEST_F(KeyboardNavigationTest, KeysWaitForAMovingScreen) {
  home->button->setFocus(Qt::TabFocusReason);
  // Input is held back for as long as this object lives, so neither key press nor focus move takes
  // effect before the test ends.
  TransitionInputBlock moving;
  press(Qt::Key_Return);
  press(Qt::Key_Tab);
  EXPECT_EQ(home->presses, 0);
  EXPECT_EQ(QApplication::focusWidget(), home->button);
}

}  // namespace
}  // namespace platform::ui
