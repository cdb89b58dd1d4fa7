/*
 * Builds a vote change from a song's current state and works out the matching count.
 */
#include "listening/QVVoteChange.h"

#include "model/QVSongModel.h"

// The song must not be null. It is flipped at once, and the change records both the old and the
// new state.
QVVoteChange QVVoteChange::toggle(const std::shared_ptr<QVSongModel>& song) {
  const bool voted = !song->hasVoted;
  const QVVoteChange change{song, song->hasVoted, song->voteCount, voted,
                            countFor(song->hasVoted, song->voteCount, voted)};
  song->hasVoted = change.votedAfter;
  song->voteCount = change.countAfter;
  return change;
}

quint64 QVVoteChange::countFor(bool votedBefore, quint64 countBefore, bool voted) {
  if (voted == votedBefore) return countBefore;
  if (voted) return countBefore + 1;
  // Unvoting at 0 stays at 0 instead of wrapping the unsigned count.
  return countBefore > 0 ? countBefore - 1 : 0;
}
