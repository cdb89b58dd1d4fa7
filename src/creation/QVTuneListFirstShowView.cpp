#include "creation/QVTuneListFirstShowView.h"

QVTuneListFirstShowView::QVTuneListFirstShowView(QWidget* parent)
    : QVFirstTipView(QStringLiteral("tune_tip"), QRect(100, -12, 172, 105), parent) {
  setObjectName(QStringLiteral("tuneListFirstShowView"));
}
