/*
 * Makes the one-time hint over the song page. The view covers the page's frame, while its picture
 * is placed from the screen width alone.
 */
#include "listening/QVSongFirstCreateView.h"

#include "listening/QVListeningImages.h"
#include "platform/BuildSettings.h"

namespace {

QRect tipFrame() {
  const int screenWidth = platform::BuildSettings::current().windowWidth;
  return {screenWidth / 2 - 17, screenWidth, 177, 82};
}

}  // namespace

QVSongFirstCreateView::QVSongFirstCreateView(const QRect& frame, QWidget* parent)
    : QVFirstTipView(listeningImage(QStringLiteral("song_tip")), tipFrame(), parent) {
  setObjectName(QStringLiteral("songFirstCreateView"));
  setGeometry(frame);
}
