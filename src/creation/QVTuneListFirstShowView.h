#pragma once

#include "screens/QVFirstTipView.h"

// The tune picker's one-time tip over the list, pointing at the tabs.
class QVTuneListFirstShowView : public QVFirstTipView {
  Q_OBJECT
 public:
  // The user-defaults flag set once the tip has been shown.
  static inline const QString kShownKey = QStringLiteral("QVTuneListFirstShowKey");

  explicit QVTuneListFirstShowView(QWidget* parent = nullptr);
};
