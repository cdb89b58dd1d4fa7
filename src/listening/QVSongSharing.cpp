/*
 * Builds what a song page shares: a text from the song's intro or lyrics, a web link, a Weibo
 * line, and the action sheet offering them. Each platform becomes a ShareRow. WeChat and QQ rows
 * are added only when their apps are available. Every row shares the same link and cover, and its
 * action logs its event before calling the share helper.
 */
#include "listening/QVSongSharing.h"

#include "model/QVLrcHelper.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/QVShareHelper.h"
#include "services/QVTracker.h"

#include <QClipboard>
#include <QGuiApplication>

using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace {

// One sheet entry: its label, the tracked event, the share type, whether the song name is sent as
// the title, and the body text.
struct ShareRow {
  QString title;
  QString event;
  int type;
  bool sendsName;
  QString text;
};

}  // namespace

namespace QVSongSharing {

QString shareText(const QVSongModel& song) {
  if (song.intro) return *song.intro;
  QString text;
  // A song with no lyrics parses an empty string; a failed parse leaves the text empty.
  const auto lines = QVLrcHelper::parseLyric(song.lrc.value_or(QString()));
  if (lines) {
    for (const auto& line : *lines) text += QStringLiteral("/ %1 ").arg(line->lyric.value_or(QString()));
  }
  // Lyric lines "天空" and "大地" build "/ 天空 / 大地 ", and the leading "/ " is cut to give "天空 / 大地 ".
  if (text.startsWith(QStringLiteral("/ "))) text.remove(0, 2);
  return text;
}

QString songLink(const QVSongModel& song) {
  return QStringLiteral("%1/song/%2")
      .arg(platform::BuildSettings::current().webBaseUrl, song._id.value_or(QString()));
}

QString weiboText(const QVSongModel& song) {
  const auto me = QVUserModel::currentUser();
  // "Mine" needs a signed-in user with an id and a song owner whose id equals it.
  const bool mine = me && me->_id && song.owner && song.owner->_id == me->_id;
  const QString pattern = mine ? QStringLiteral("我在 @TunoraApp 创作了一首歌《%1》")
                               : QStringLiteral("我在 @TunoraApp 发现了一首歌《%1》");
  return pattern.arg(song.name.value_or(QString()));
}

AlertController* makeShareSheet(const std::shared_ptr<QVSongModel>& song, const QImage& cover) {
  auto* sheet =
      new AlertController(QStringLiteral("分享给好友"), QString(), AlertController::Style::ActionSheet);
  const QString text = shareText(*song);
  std::vector<ShareRow> rows;
  if (QVShareHelper::isWechatAvailable()) {
    rows.push_back({QStringLiteral("微信好友"), QStringLiteral("song_share.to.wechat.friend"),
                    QVShareTypeWechatFriend, true, text});
    rows.push_back({QStringLiteral("微信朋友圈"), QStringLiteral("song_share.to.wechat.moment"),
                    QVShareTypeWechatMoments, true, QString()});
  }
  if (QVShareHelper::isQQAvailable()) {
    rows.push_back({QStringLiteral("QQ 好友"), QStringLiteral("song_share.to.qq.friend"), QVShareTypeQQFriend,
                    true, text});
    rows.push_back(
        {QStringLiteral("QQ 空间"), QStringLiteral("song_share.to.qzone"), QVShareTypeQZone, true, text});
  }
  rows.push_back({QStringLiteral("新浪微博"), QStringLiteral("song_share.to.weibo"), QVShareTypeWeibo, false,
                  weiboText(*song)});
  const QString link = songLink(*song);
  for (const ShareRow& row : rows) {
    // Weibo has sendsName false, so it gets no title and carries the name inside its text.
    QVShareContent content{
        row.sendsName ? song->name.value_or(QString()) : QString(), row.text, link, cover, {}};
    // The row and the content are copied into the action, so it still works after this function's
    // vector is gone.
    sheet->addAction({row.title, AlertAction::Style::Default, [row, content] {
                        QVTracker::trackEvent(row.event);
                        QVShareHelper::shareWithType(row.type, content, {}, {});
                      }});
  }
  sheet->addAction({QStringLiteral("复制链接"), AlertAction::Style::Default, [link] {
                      QVTracker::trackEvent(QStringLiteral("song_share.to.copy"));
                      QGuiApplication::clipboard()->setText(link);
                      platform::ui::ProgressOverlay::showSuccess(QStringLiteral("复制成功"));
                    }});
  // Cancel has no handler; the sheet just closes.
  sheet->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, {}});
  return sheet;
}

}  // namespace QVSongSharing
