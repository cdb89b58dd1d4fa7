/*
 * Builds the tune tip from its image and a fixed rectangle, and gives the view an object name.
 */
#include "creation/QVTuneListFirstShowView.h"

#include "creation/QVCreationImages.h"

QVTuneListFirstShowView::QVTuneListFirstShowView(QWidget* parent)
    : QVFirstTipView(creationImage(QStringLiteral("tune_tip")), QRect(100, -12, 172, 105), parent) {
  setObjectName(QStringLiteral("tuneListFirstShowView"));
}
