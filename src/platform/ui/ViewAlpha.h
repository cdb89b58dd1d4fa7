#pragma once

class QWidget;

namespace platform::ui {

// A view's opacity, 0 (invisible) to 1. Below 1 the view is drawn through an
// opacity effect; at 1 the effect goes, so an opaque view costs nothing.
void setViewAlpha(QWidget* view, double alpha);
double viewAlpha(const QWidget* view);

}  // namespace platform::ui
