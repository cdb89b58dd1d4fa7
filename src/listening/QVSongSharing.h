#pragma once

#include <QImage>
#include <QString>

#include <memory>

class QVSongModel;

namespace platform::ui {
class AlertController;
}

// What the song page shares of a song, and the sheet that offers it.
namespace QVSongSharing {

// The song's intro when it has one (an empty intro shares nothing);
// otherwise its words, line by line, as "天空 / 大地 ".
QString shareText(const QVSongModel& song);
// The song's page on the web site.
QString songLink(const QVSongModel& song);
// Weibo's text: "创作了" for the signed-in user's own song, else "发现了".
QString weiboText(const QVSongModel& song);

// "分享给好友": WeChat and QQ rows only when their apps are installed, then
// Weibo, copying the link, and cancel. `cover` is the picture sent along.
platform::ui::AlertController* makeShareSheet(const std::shared_ptr<QVSongModel>& song, const QImage& cover);

}  // namespace QVSongSharing
