#pragma once

#include "model/QVLrcHelper.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QVSingerModel;
class QVTuneModel;
namespace platform::ui {
class ScreenController;
}

// What a page that starts a new song has already chosen for it: a tune, a
// singer, an event to join, or a whole draft (its pair, lines and cover).
struct QVCreationStart {
  std::shared_ptr<QVTuneModel> tune{};
  std::shared_ptr<QVSingerModel> singer{};
  std::optional<QString> eventId{};
  QVLyricLines editLyrics{};
  QImage coverImage{};

  // The first creation screen the song still needs: the lyric editor once a
  // tune and a singer are chosen, the singer picker after a tune alone, else
  // the tune picker.
  QString firstRoute() const;
};

// A creation screen that a new song can begin on.
class QVCreationStartReceiver {
 public:
  // Begins the song with `start`; `backToStart` runs when the user refuses
  // a download over mobile data.
  virtual void beginSong(QVCreationStart start, std::function<void()> backToStart) = 0;

 protected:
  ~QVCreationStartReceiver() = default;
};

// Begins a new song from `page`: pushes the first screen the song needs on
// the page's stack and only then hands it `start`, so that a question about
// downloading comes over that screen. Refusing the download comes back to
// `page`, while it is still there. A page outside a stack starts nothing.
void startSongCreation(platform::ui::ScreenController& page, QVCreationStart start);
