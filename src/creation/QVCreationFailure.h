#pragma once

#include <QString>

#include <optional>

// How every step of making a song reports a failure to the screen that runs
// it (the lyric checks, the mix, the publication): as a value, with the text
// the screen shows and what the failure is tracked as. Failures of the layers
// below (a request's QVAPIError, the synthesis wrapper's LirraError) become
// one of these where a step meets them, keeping their text.
struct QVCreationFailure {
  QString shown;
  // None for a failure that is not tracked.
  std::optional<QString> reason;

  friend bool operator==(const QVCreationFailure&, const QVCreationFailure&) = default;
};
