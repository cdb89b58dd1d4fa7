#pragma once

#include "network/QVUserChange.h"

#include <QString>

// Reports a song to the service. Nothing is shown before the answer: a report
// counts as made only once the service answers that it took it. One report of
// a song at a time: asking again while one is under way sends nothing. The
// report finishes, and its outcome comes, even when the page that made it
// closes first. Main thread only.
class QVSongReport {
 public:
  // Sends the report of `songId`; `answered` gets the outcome on the main
  // thread. False, and nothing is sent, while one of the song is under way.
  static bool send(const QString& songId, QVChangeAnswered answered);
};
