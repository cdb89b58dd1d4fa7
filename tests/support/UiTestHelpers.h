#pragma once

// Finding, reading and pressing widgets in UI tests.

#include "MainQueue.h"
#include "platform/ui/TransitionInputBlock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace tunora::test {

// The text a widget shows ("text" property of labels, buttons, fields), or "".
inline QString shownText(const QWidget* widget) {
  return widget == nullptr ? QString() : widget->property("text").toString();
}

// Whether the user can see `widget`: it and all its ancestors are shown.
inline bool isShown(const QWidget* widget) { return widget != nullptr && widget->isVisible(); }

// Sends `text` to `field` as one input-method commit, as a phone keyboard does.
inline void commitInput(QWidget* field, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(field, &event);
}

// Commits `text` one character at a time.
inline void typeEach(QWidget* field, const QString& text) {
  for (const QChar character : text) commitInput(field, QString(character));
}

// The first shown widget under `root` (itself included) that shows `text`.
inline QWidget* findByText(QWidget* root, const QString& text) {
  if (root == nullptr) return nullptr;
  if (isShown(root) && shownText(root) == text) return root;
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (isShown(child) && shownText(child) == text) return child;
  }
  return nullptr;
}

// The first widget of type T under `root` (itself included) with that object
// name, shown or not.
template <class T = QWidget>
T* findByName(QWidget* root, const QString& name) {
  if (root == nullptr) return nullptr;
  if (root->objectName() == name) {
    if (auto* match = qobject_cast<T*>(root)) return match;
  }
  return root->findChild<T*>(name);
}

// Presses and releases the left button in the middle of `widget` once no
// screen slides or fades any more: the app drops input meant for a moving
// screen, so a person waits for it to stand still as well.
inline void click(QWidget* widget) {
  if (widget == nullptr) return;
  const QPointer<QWidget> target = widget;
  if (!waitUntil([] { return !platform::ui::TransitionInputBlock::isBlocking(); })) {
    ADD_FAILURE() << "a screen transition never ended, so the click could not land";
    return;
  }
  if (target == nullptr) {
    ADD_FAILURE() << "the widget to click went away while a screen moved";
    return;
  }
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
}

// A drag as the user makes it: press at `from`, move in `steps` steps of
// `stepDelay` milliseconds, release at `to` (points in `widget` coordinates).
// The events go through the window, so they reach whatever lies under them.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 10, int stepDelay = 5) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  const QPoint start = widget->mapTo(top, from);
  const QPoint end = widget->mapTo(top, to);
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
  for (int step = 1; step <= steps; ++step) {
    QTest::mouseMove(window, start + (end - start) * step / steps, stepDelay);
  }
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end, stepDelay);
}

// A wheel turn of `angle` (eighths of a degree) over `widget` at `at`, handed
// out as the window system does: to the widget under the pointer, then up
// its parents until one takes it. Answers whether one did.
inline bool turnWheel(QWidget* widget, QPoint at, QPoint angle) {
  QWidget* under = widget->childAt(at);
  for (QWidget* target = under != nullptr ? under : widget; target != nullptr;
       target = target->parentWidget()) {
    const QPointF local = target->mapFromGlobal(widget->mapToGlobal(QPointF(at)));
    QWheelEvent event(local, widget->mapToGlobal(QPointF(at)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    if (QApplication::sendEvent(target, &event) && event.isAccepted()) return true;
    if (target->isWindow()) break;
  }
  return false;
}

}  // namespace tunora::test
