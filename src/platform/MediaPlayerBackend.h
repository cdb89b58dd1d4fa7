#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;
class QUrl;

namespace platform {

// What a playback reports of itself, on the main thread.
enum class MediaPlaybackEvent {
  Stalled,  // halted on its own: a remote file ran out of data
  Resumed,  // enough data again after a stall while asked to play
  Ended,    // reached the end of the file
  Failed,   // the file cannot be read or played
};

// One file loaded into the media back end. Used on the main thread only.
// Released, it stops and reports nothing more, even what was on its way.
class MediaPlayback {
 public:
  virtual ~MediaPlayback() = default;

  virtual void play() = 0;
  virtual void pause() = 0;
  // Milliseconds; the duration is 0 while the length is not known.
  virtual qint64 position() const = 0;
  virtual qint64 duration() const = 0;
  virtual void setPosition(qint64 milliseconds) = 0;
};

// The media back end: Qt Multimedia, which brings in about twenty shared
// libraries. It lives in a module library of its own, loaded when the first
// file is loaded (MediaPlayerModule), so that a start of the program that
// plays nothing does not wait for them.
class MediaPlayerBackend {
 public:
  virtual ~MediaPlayerBackend() = default;

  // Loads `location` (a local file or an http(s) URL) without playing it. The
  // back end's objects are children of `owner`, released with it at the
  // latest. `report` gets the playback's events.
  virtual std::unique_ptr<MediaPlayback> open(const QUrl& location, QObject* owner,
                                              std::function<void(MediaPlaybackEvent)> report) const = 0;
};

// Changes whenever MediaPlayerBackend, MediaPlayback or the types they pass
// change: a module left from another build of the program is refused rather
// than called through a different layout.
inline constexpr int kMediaPlayerBackendVersion = 1;

inline constexpr char kMediaPlayerModuleEntryName[] = "tunora_media_player_backend";

}  // namespace platform

// The module's one exported function: its back end, which lives as long as
// the process, or null when the module was built for another `version`.
extern "C" const platform::MediaPlayerBackend* tunora_media_player_backend(int version);
