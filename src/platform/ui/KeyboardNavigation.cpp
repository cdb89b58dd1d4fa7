/*
 * Adds keyboard control through one event filter on the whole application. A key press is handled
 * only at its first receiver inside a Window while no transition blocks input. keyPressed then
 * moves the focus by Tab along tabStops, clicks a focused button on Enter, passes Esc to the front
 * screen, and moves between list cells by arrow. keyboardInUse_ turns on with a key and off with a
 * click. showRing draws a FocusRing, a child of the focused widget's window, around that widget,
 * and hides it whenever the keyboard is not in use.
 */
#include "platform/ui/KeyboardNavigation.h"

#include "platform/ui/ReusableView.h"
#include "platform/ui/ScreenController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TransitionInputBlock.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::ui {
namespace {

// The app's accent, which marks what is active elsewhere too.
const QColor kRingColor(0, 213, 250);
constexpr int kRingWidth = 2;

// Drawn around the focused control, over everything in the window.
class FocusRing : public QWidget {
 public:
  explicit FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    // Clicks pass through the ring to the control beneath, and NoFocus keeps it out of the tab
    // stops.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRingColor, kRingWidth));
    // Inset by a point so the 2-point pen stays inside a widget that showRing makes kRingWidth
    // larger than the control on each side.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
};

// Where a widget's top left lies in its window.
QPoint placeInWindow(const QWidget* widget) { return widget->mapTo(widget->window(), QPoint()); }

bool readsBefore(const QWidget* first, const QWidget* second) {
  const QPoint a = placeInWindow(first);
  const QPoint b = placeInWindow(second);
  // Top first, then left: (200, 50) reads before (0, 80), and a control one point lower reads
  // after the whole row above it.
  return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
}

bool takesFocusByTab(const QWidget* widget) {
  // Lists themselves are left out so that their cells take the stops, and a control whose visible
  // region is empty is left out too.
  return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() && widget->isVisible() &&
         !widget->isWindow() && !widget->visibleRegion().isEmpty() &&
         qobject_cast<const ScrollView*>(widget) == nullptr;
}

// The controls of the front screen, in reading order. Focus held by an
// overlay above the screens (the intro, say) stays within that overlay.
std::vector<QWidget*> tabStops(Window& window, QWidget* focused) {
  ScreenController* front = window.topPresentedScreen();
  // Screens under the front one are passed over by searching only its view, or the whole window
  // without one; focus outside that area moves the search to focused's ancestor that is a direct
  // child of the window.
  QWidget* area = front != nullptr && front->isViewLoaded() ? front->view() : &window;
  if (focused != nullptr && focused != &window && focused != area && !area->isAncestorOf(focused)) {
    area = focused;
    while (area->parentWidget() != &window) area = area->parentWidget();
  }
  std::vector<QWidget*> stops;
  if (takesFocusByTab(area)) stops.push_back(area);
  for (QWidget* widget : area->findChildren<QWidget*>()) {
    if (takesFocusByTab(widget)) stops.push_back(widget);
  }
  std::stable_sort(stops.begin(), stops.end(), readsBefore);
  return stops;
}

ScrollView* listHolding(QWidget* widget) {
  for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
    if (auto* list = qobject_cast<ScrollView*>(parent)) return list;
  }
  return nullptr;
}

// How far `to` lies from `from` in the direction of the arrow; none when it
// does not lie that way. Off to the side counts double, so that the next cell
// of the same column or row wins.
std::optional<int> distanceThatWay(const QRect& from, const QRect& to, int arrow) {
  // Example for Down from a centre at (100, 100): a cell at (100, 150) scores 50, one at (200,
  // 120) scores 20 + 200 = 220, so the cell straight below wins; one centred at or above y 100 is
  // skipped.
  const QPoint step = to.center() - from.center();
  int ahead = 0;
  int aside = 0;
  switch (arrow) {
    case Qt::Key_Down:
      ahead = step.y(), aside = step.x();
      break;
    case Qt::Key_Up:
      ahead = -step.y(), aside = step.x();
      break;
    case Qt::Key_Right:
      ahead = step.x(), aside = step.y();
      break;
    default:
      ahead = -step.x(), aside = step.y();
      break;
  }
  if (ahead <= 0) return std::nullopt;
  return ahead + 2 * std::abs(aside);
}

ListCell* nearestCell(ListCell* from, int arrow) {
  ListCell* nearest = nullptr;
  int best = 0;
  // Only visible siblings in the same parent count; on a tie the first found stays, since the test
  // is strict.
  for (ListCell* cell : from->parentWidget()->findChildren<ListCell*>(Qt::FindDirectChildrenOnly)) {
    if (cell == from || !cell->isVisible()) continue;
    const auto distance = distanceThatWay(from->geometry(), cell->geometry(), arrow);
    if (distance && (nearest == nullptr || *distance < best)) {
      nearest = cell;
      best = *distance;
    }
  }
  return nearest;
}

// Scrolls the list one cell's length the arrow's way; false at its end.
bool scrollOn(ScrollView& list, const ListCell& cell, int arrow) {
  QPointF offset = list.contentOffset();
  const QPointF least = list.minimumOffset();
  const QPointF most = list.maximumOffset();
  switch (arrow) {
    case Qt::Key_Down:
      offset.ry() = std::min(most.y(), offset.y() + cell.height());
      break;
    case Qt::Key_Up:
      offset.ry() = std::max(least.y(), offset.y() - cell.height());
      break;
    case Qt::Key_Right:
      offset.rx() = std::min(most.x(), offset.x() + cell.width());
      break;
    default:
      offset.rx() = std::max(least.x(), offset.x() - cell.width());
      break;
  }
  // Clamped to the list's offset range, so at the end the offset does not change.
  if (offset == list.contentOffset()) return false;
  list.setContentOffset(offset);
  return true;
}

}  // namespace

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent) {}

void KeyboardNavigation::install() {
  static KeyboardNavigation* installed = nullptr;
  if (installed != nullptr) return;
  installed = new KeyboardNavigation(qApp);
  qApp->installEventFilter(installed);
  connect(qApp, &QApplication::focusChanged, installed, [] { installed->showRing(); });
}

void KeyboardNavigation::reveal(QWidget* widget) {
  ScrollView* list = listHolding(widget);
  if (list == nullptr || !list->contentView()->isAncestorOf(widget)) return;
  const QRect place(widget->mapTo(list->contentView(), QPoint()), widget->size());
  const EdgeInsets inset = list->contentInset();
  QPointF offset = list->contentOffset();
  // The visible band leaves out the insets. Example: offset 100, top inset 64, viewport 600,
  // bottom inset 0 give 164 to 700; a widget with top 150 sets offset 86, one ending at 720 sets
  // offset 120.
  const double top = offset.y() + inset.top;
  const double bottom = offset.y() + list->viewport()->height() - inset.bottom;
  if (place.top() < top) {
    offset.ry() = place.top() - inset.top;
  } else if (place.bottom() + 1 > bottom) {
    offset.ry() = place.bottom() + 1 - list->viewport()->height() + inset.bottom;
  }
  // std::max keeps the upper bound no lower than the lower one, as std::clamp needs.
  offset.ry() = std::clamp(offset.y(), list->minimumOffset().y(),
                           std::max(list->minimumOffset().y(), list->maximumOffset().y()));
  if (offset != list->contentOffset()) list->setContentOffset(offset);
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event) {
  // Only widgets' events: those posted to other objects from worker threads
  // are handed over inside Qt, where a thread checker cannot see it.
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (keyboardInUse_) {
        keyboardInUse_ = false;
        // The click is not consumed; it still reaches its widget.
        showRing();
      }
      return false;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide: {
      QWidget* focused = QApplication::focusWidget();
      // The ring's own moves are ignored, so placing it does not call showRing again.
      if (ring_ != nullptr && focused != nullptr && watched != ring_ &&
          (watched == focused || static_cast<QWidget*>(watched)->isAncestorOf(focused))) {
        showRing();
      }
      return false;
    }
    case QEvent::KeyPress: {
      if (TransitionInputBlock::isBlocking()) return false;
      auto* receiver = static_cast<QWidget*>(watched);
      if (qobject_cast<Window*>(receiver->window()) == nullptr) return false;
      // A key passed up from a widget that did not want it is seen again; only
      // its first stop counts.
      QWidget* focused = QApplication::focusWidget();
      if (receiver != (focused != nullptr ? focused : receiver->window())) return false;
      // Set before keyPressed and showRing, so the ring shows from the first key on.
      keyboardInUse_ = true;
      const bool handled = keyPressed(receiver, static_cast<QKeyEvent&>(*event));
      showRing();
      return handled;
    }
    default:
      return false;
  }
}

bool KeyboardNavigation::keyPressed(QWidget* receiver, const QKeyEvent& key) {
  auto& window = static_cast<Window&>(*receiver->window());
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Shift and keypad are ignored; Ctrl, Alt and the like leave the key to others.
  if (modifiers != Qt::NoModifier) return false;
  switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      moveFocus(&window, key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* button = qobject_cast<QAbstractButton*>(receiver); button != nullptr && button->isEnabled()) {
        button->click();
        return true;
      }
      return false;
    case Qt::Key_Escape: {
      ScreenController* front = window.topPresentedScreen();
      return front != nullptr && front->performEscape();
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      auto* cell = qobject_cast<ListCell*>(receiver);
      if (cell == nullptr || cell->parentWidget() == nullptr) return false;
      ListCell* next = nearestCell(cell, key.key());
      ScrollView* list = listHolding(cell);
      // With no cell that way, the list scrolls a cell's length and the search runs again on the
      // cells now in place; the arrow is consumed even when neither finds one.
      if (next == nullptr && list != nullptr && scrollOn(*list, *cell, key.key()))
        next = nearestCell(cell, key.key());
      if (next != nullptr) focus(next);
      return true;
    }
    default:
      return false;
  }
}

void KeyboardNavigation::moveFocus(QWidget* window, bool forward) {
  const auto stops = tabStops(static_cast<Window&>(*window), QApplication::focusWidget());
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
  const auto count = static_cast<std::ptrdiff_t>(stops.size());
  std::ptrdiff_t index =
      at == stops.end() ? (forward ? 0 : count - 1) : (at - stops.begin()) + (forward ? 1 : -1);
  index = (index + count) % count;
  focus(stops[static_cast<std::size_t>(index)]);
}

void KeyboardNavigation::focus(QWidget* widget) {
  reveal(widget);
  widget->setFocus(Qt::TabFocusReason);
}

void KeyboardNavigation::showRing() {
  QWidget* focused = QApplication::focusWidget();
  auto* window = focused != nullptr ? qobject_cast<Window*>(focused->window()) : nullptr;
  // Hidden while the keyboard is not in use, outside an app Window, when the window itself holds
  // the focus, or when the focused widget is hidden.
  if (!keyboardInUse_ || window == nullptr || focused == window || !focused->isVisible()) {
    if (ring_ != nullptr) ring_->hide();
    return;
  }
  if (ring_ == nullptr || ring_->parentWidget() != window) {
    // The ring belongs to one window: focus in another deletes it and makes one there; the
    // QPointer reads null if its window deleted it first.
    delete ring_.data();
    ring_ = new FocusRing(window);
  }
  const QRect place(placeInWindow(focused), focused->size());
  ring_->setGeometry(place.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
  ring_->show();
  ring_->raise();
}

}  // namespace platform::ui
