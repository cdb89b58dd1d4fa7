#pragma once

#include "screens/QVFirstTipView.h"

// The hint over a song's page right after it was published, just below the
// square player, pointing at the share button. Shown once per installation.
class QVSongFirstCreateView : public QVFirstTipView {
  Q_OBJECT
 public:
  // The user-defaults flag set once the hint has been shown.
  static inline const QString kShownKey = QStringLiteral("QVSongFirstCreateKey");

  // `frame` is the page's bounds; the screen width places the picture.
  explicit QVSongFirstCreateView(const QRect& frame, QWidget* parent = nullptr);
};
