/*
 * Keeps per-version play and song counts in the user defaults, each as a map holding only the
 * current version's entry, and decides once per version when the rating prompt is due. The
 * prompt's buttons open the store page or a feedback mail. When no mail program can take the mail,
 * a second alert is shown on the screen the prompt came from, if that screen still exists.
 */
#include "services/QVRateHelper.h"

#include "platform/BuildSettings.h"
#include "platform/DeviceInfo.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertController.h"

#include <QUrl>
#include <QVariantMap>

using platform::UserDefaults;
using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace {

// The prompt is due from this many plays, or this many published songs, in
// one version.
constexpr quint64 kPlaysForPrompt = 10;
constexpr quint64 kSongsForPrompt = 3;

// Escapes every byte except unreserved ones, so spaces, '&' and line ends in the subject and body
// cannot break the mailto query.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

QVRateHelper& QVRateHelper::shared() {
  static QVRateHelper helper(platform::BuildSettings::current().appVersion);
  return helper;
}

QVRateHelper::QVRateHelper(const QString& shortVersion)
    : shortVersion_(shortVersion), currentVersion_(QStringLiteral("v%1").arg(shortVersion)) {}

// A map stored for another version has no entry for currentVersion_, so the count reads 0 there.
quint64 QVRateHelper::storedCount(const QString& key) const {
  return UserDefaults::value(key).toMap().value(currentVersion_).toULongLong();
}

void QVRateHelper::storeCount(const QString& key, quint64 count, bool belowThreshold) {
  // Replaced whole, so the counts of earlier versions go.
  UserDefaults::setValue(key, QVariantMap{{currentVersion_, count}});
  // Any count still under its threshold clears the prompt flag. In a new version the first play or
  // song does so, letting the prompt come once more.
  if (belowThreshold) UserDefaults::remove(kRatingKey);
}

void QVRateHelper::addPlayCount() {
  const quint64 plays = playCount() + 1;
  storeCount(kPlayCountKey, plays, plays < kPlaysForPrompt);
}

void QVRateHelper::addSongCount() {
  const quint64 songs = songCount() + 1;
  storeCount(kSongCountKey, songs, songs < kSongsForPrompt);
}

bool QVRateHelper::shouldShowRateAlert() {
  // Either count reaching its threshold is enough: 10 plays with no songs, or 3 songs with no
  // plays.
  if (playCount() < kPlaysForPrompt && songCount() < kSongsForPrompt) return false;
  if (UserDefaults::value(kRatingKey).toBool()) return false;
  // Marked before the prompt is shown, so asking again in the same version answers no.
  UserDefaults::setValue(kRatingKey, true);
  return true;
}

QUrl QVRateHelper::storeUrl() const {
  return QUrl(QStringLiteral("https://apps.apple.com/app/id%1")
                  .arg(platform::BuildSettings::current().storeIdentifier));
}

QUrl QVRateHelper::feedbackMailUrl() const {
  const QString subject = QStringLiteral("Tunora v%1 反馈").arg(shortVersion_);
  // The mail's body is "<br/><br/>model iOS version"; a mailto: body is plain
  // text, so the breaks travel as line ends.
  const QString body = QStringLiteral("\r\n\r\n%1 iOS %2")
                           .arg(platform::DeviceInfo::modelName(), platform::DeviceInfo::systemVersion());
  return QUrl(QStringLiteral("mailto:%1?subject=%2&body=%3")
                  .arg(platform::BuildSettings::current().feedbackAddress, encoded(subject), encoded(body)));
}

void QVRateHelper::showRateAlertFromVC(platform::ui::ScreenController* vc) {
  // Stored even when null, so a later feedback call finds no screen when none was given.
  vc_ = vc;
  if (vc == nullptr) return;
  auto* alert = new AlertController(QStringLiteral("给个好评鼓励一下吧~"), {}, AlertController::Style::Alert);
  alert->addAction({QStringLiteral("残忍拒绝"), AlertAction::Style::Cancel, {}});
  alert->addAction({QStringLiteral("不错，给个好评！"), AlertAction::Style::Default,
                    [url = storeUrl()] { platform::UrlOpener::shared()->openUrl(url); }});
  alert->addAction({QStringLiteral("不好，我要吐槽！"), AlertAction::Style::Default, [this] { feedback(); }});
  vc->presentScreen(alert, true);
}

void QVRateHelper::feedback() {
  const QUrl mail = feedbackMailUrl();
  auto opener = platform::UrlOpener::shared();
  // The mail program takes over from here; there is nothing to dismiss.
  if (opener->canOpenUrl(mail)) {
    opener->openUrl(mail);
    return;
  }
  // vc_ is a QPointer: if the prompt's screen has been destroyed it reads null, and no fallback
  // alert is shown.
  if (vc_ == nullptr) return;
  auto* alert = new AlertController(QStringLiteral("没有绑定邮箱~"), {}, AlertController::Style::Alert);
  alert->addAction({QStringLiteral("确定"), AlertAction::Style::Cancel, {}});
  vc_->presentScreen(alert, true);
}
