#pragma once

#include <QString>

#include <chrono>
#include <optional>

// Opens a route as the only screen of a portrait stack in a window of the
// app's size, lets it load and saves what the window shows as a PNG.
class RouteScreenshot {
 public:
  struct Options {
    // The screen counts as loaded once no request has run for this long
    // (list screens redraw a second after their answer, and their pictures
    // load after that)...
    std::chrono::milliseconds quietPeriod{1800};
    // ... or when this much time has passed, whichever comes first.
    std::chrono::milliseconds maxWait{10000};
  };

  // The error text, or nothing when the picture was saved.
  static std::optional<QString> capture(const QString& route, const QString& pngPath, const Options& options);
};
