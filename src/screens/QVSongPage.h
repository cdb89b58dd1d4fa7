#pragma once

#include <memory>

class QVSongModel;

// The song page's side of pushViewControllerWithRoute(route, song): the one
// screen that takes a listed song before it loads its own.
class QVSongPage {
 public:
  virtual ~QVSongPage() = default;
  virtual void setSong(std::shared_ptr<QVSongModel> song) = 0;
};
