/*
 * Sends votes and unvotes. One shared tracker keyed by song id uses showVote to set each model
 * while that song's changes are under way.
 */
#include "listening/QVVoteAction.h"

#include "listening/QVSongAPIs.h"
#include "model/QVSongModel.h"
#include "network/QVToggleChanges.h"
#include "platform/Dispatch.h"

#include <QString>

namespace {

void showVote(QVSongModel& song, bool voted, bool votedBefore, const quint64& countBefore) {
  song.hasVoted = voted;
  // The count is always derived from the state before the change, so it matches the vote shown.
  // Example: not voted with 10, then voted, gives 11.
  song.voteCount = QVVoteChange::countFor(votedBefore, countBefore, voted);
}

QVToggleChanges<QVSongModel, quint64>& voteChanges() {
  static QVToggleChanges<QVSongModel, quint64> changes(showVote);
  return changes;
}

std::shared_ptr<QVSongActionAPI> requestFor(bool vote) {
  if (vote) return std::make_shared<QVSongVoteAPI>();
  return std::make_shared<QVSongUnvoteAPI>();
}

}  // namespace

void QVVoteAction::send(const QVVoteChange& change, OutcomeHandler outcome) {
  platform::requireMainThread("QVVoteAction::send");
  // For a song with no id, nothing is tracked or sent, and the outcome handler is never called.
  if (!change.song || !change.song->_id) return;
  const QString songId = *change.song->_id;
  const bool vote = change.votedAfter;
  voteChanges().began(songId, change.song, vote, change.votedBefore, change.countBefore);
  const auto request = requestFor(vote);
  request->_id = songId;
  sendUserChange(request, [songId, vote, outcome](const QVChangeAnswer& answer) {
    // The tracker settles the models first, so the outcome handler sees their final state.
    voteChanges().answered(songId, vote, answer.taken());
    if (outcome) outcome(answer.outcome);
  });
}
