#pragma once

#include "synthesis/QVLirraHelper.h"

class QVLyricModel;
class QVSongCreateHelper;

// The synthesis requests of the song being made: the files come from the
// chosen tune and singer, the words from the user's lines.
namespace QVSynthesisRequests {

// One line sung over its part of the backing track, from the line's own
// words, for the preview of that line.
QVLirraHelper::Request lineRequest(const QVSongCreateHelper& state, const QVLyricModel& line);

// The whole song from all the user's words, mixed with the backing track.
QVLirraHelper::Request wholeSongRequest(const QVSongCreateHelper& state);

}  // namespace QVSynthesisRequests
