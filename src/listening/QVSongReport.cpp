/*
 * Sends song reports, at most one per song at a time. Ids of reports still under way are kept in a
 * static set that send checks and the answer clears.
 */
#include "listening/QVSongReport.h"

#include "listening/QVSongAPIs.h"
#include "platform/Dispatch.h"

#include <memory>
#include <set>
#include <utility>

namespace {

// Songs whose report awaits its answer; touched on the main thread only.
std::set<QString>& reportsUnderWay() {
  static std::set<QString> songs;
  return songs;
}

}  // namespace

bool QVSongReport::send(const QString& songId, QVChangeAnswered answered) {
  platform::requireMainThread("QVSongReport::send");
  // insert gives false as its second value when the id is already in the set.
  if (!reportsUnderWay().insert(songId).second) return false;
  auto request = std::make_shared<QVSongReportAPI>();
  request->_id = songId;
  sendUserChange(
      request,
      [songId, answered = std::move(answered)](const QVChangeAnswer& answer) {
        // The id is freed before the callback, so the callback itself may report the song again.
        reportsUnderWay().erase(songId);
        if (answered) answered(answer);
      },
      answerSaysSuccess);
  return true;
}
