#pragma once

#include <QtGlobal>

#include <memory>

class QVSongModel;

// A vote toggled on a song: its state before and after.
struct QVVoteChange {
  std::shared_ptr<QVSongModel> song;
  bool votedBefore = false;
  quint64 countBefore = 0;
  bool votedAfter = false;
  quint64 countAfter = 0;

  // Flips the song's vote, as countFor says.
  static QVVoteChange toggle(const std::shared_ptr<QVSongModel>& song);
  // The count a song shows with `voted` when it had `countBefore` with
  // `votedBefore`: one more for a vote, one less for an unvote, never below 0.
  static quint64 countFor(bool votedBefore, quint64 countBefore, bool voted);
};
