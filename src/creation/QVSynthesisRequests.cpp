/*
 * Builds synthesis wrapper requests from the song being made. Every request gets the tune's and
 * singer's file paths. A line request adds that line's draft words, range and times. The
 * whole-song request adds all the user's words joined and is marked whole.
 */
#include "creation/QVSynthesisRequests.h"

#include "creation/QVSongCreateHelper.h"
#include "model/QVLyricModel.h"

namespace {

// A path that cannot be built, for example because a file is unsafe or missing, becomes an empty
// string in the request.
QVLirraHelper::Request withFiles(const QVSongCreateHelper& state) {
  QVLirraHelper::Request request;
  request.bgmPath = state.bgmPath().value_or(QString());
  request.infPath = state.infPath().value_or(QString());
  request.voicePath = state.voicePath().value_or(QString());
  request.songPath = state.notesPath().value_or(QString());
  return request;
}

}  // namespace

namespace QVSynthesisRequests {

QVLirraHelper::Request lineRequest(const QVSongCreateHelper& state, const QVLyricModel& line) {
  QVLirraHelper::Request request = withFiles(state);
  request.lyrics = line.draft.value_or(QString());
  // The line's position and length are narrowed to int for the wrapper's range.
  request.rangeLocation = static_cast<int>(line.startPosition);
  request.rangeLength = static_cast<int>(line.length);
  request.startTime = line.startTime;
  request.endTime = line.endTime;
  request.isWhole = false;
  return request;
}

QVLirraHelper::Request wholeSongRequest(const QVSongCreateHelper& state) {
  QVLirraHelper::Request request = withFiles(state);
  request.lyrics = state.editLyric();
  request.isWhole = true;
  return request;
}

}  // namespace QVSynthesisRequests
