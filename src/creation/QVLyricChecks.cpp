/*
 * Checks the lyric lines in order, and checks that the singer's and tune's files are downloaded. A
 * failing line is reported as a value, a missing download by a progress notice.
 */
#include "creation/QVLyricChecks.h"

#include "creation/QVSongCreateHelper.h"
#include "model/QVLyricModel.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/QVTracker.h"

#include <chrono>

namespace QVLyricChecks {

std::optional<QVCreationFailure> firstLineFailure(const QVLyricLines& lines) {
  for (const auto& line : lines) {
    // A missing draft counts as empty, so an untouched line fails as unfilled before its length or
    // characters are checked.
    if (line->draft.value_or(QString()).isEmpty())
      return QVCreationFailure{QStringLiteral("您还未填完词"), QStringLiteral("还未填完词")};
    if (!line->hasEdit() && !line->lengthMatch())
      return QVCreationFailure{QStringLiteral("歌词长度不一致"), QStringLiteral("歌词长度不一致")};
    if (!line->characterMatch())
      return QVCreationFailure{QStringLiteral("歌词只能是中文"), QStringLiteral("歌词中有英文")};
  }
  return std::nullopt;
}

bool downloadsReady(QVSongCreateHelper& state, const QString& status, const QString& failureEvent) {
  constexpr std::chrono::milliseconds kNoticeTime{2000};
  const bool singer = state.isSingerAvailable();
  const bool tune = state.isTuneAvailable();
  if (singer && tune) return true;
  if (!failureEvent.isEmpty()) {
    // The reason names the tune when the singer's files are there, otherwise the singer's files,
    // even when both are missing.
    QVTracker::trackEvent(failureEvent,
                          {{QStringLiteral("result"), QStringLiteral("fail")},
                           {QStringLiteral("fail.reason"),
                            singer ? QStringLiteral("原曲未下载完") : QStringLiteral("音源库未下载完")}});
  }
  // A download that failed or never started (picked offline) would leave
  // the progress standing still.
  state.downloadMissingFiles();
  state.hasShowDownloadPregress = true;
  platform::ui::ProgressOverlay::showProgress(state.downloadProgress(), status);
  // The notice goes away after two seconds, whether or not the downloads have finished.
  platform::ui::ProgressOverlay::dismissAfter(kNoticeTime);
  return false;
}

}  // namespace QVLyricChecks
