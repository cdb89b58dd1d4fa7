#pragma once

#include "creation/QVCreationFailure.h"
#include "model/QVLrcHelper.h"

#include <QString>

#include <optional>

class QVSongCreateHelper;

// The checks before the lyric editor lets the user go on.
namespace QVLyricChecks {

// The first line, in order, that is not filled, not as long as the tune's
// words (unless edited by hand), or not all Chinese.
std::optional<QVCreationFailure> firstLineFailure(const QVLyricLines& lines);

// Whether the files of `song`'s singer and tune are there. When one is
// missing, shows the downloads' progress with `status` for 2 s, starts again
// what no longer downloads, and tracks `failureEvent` (unless empty) as a
// failure.
bool downloadsReady(QVSongCreateHelper& song, const QString& status, const QString& failureEvent);

}  // namespace QVLyricChecks
