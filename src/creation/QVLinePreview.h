#pragma once

#include "creation/QVSynthesisTask.h"

#include <QObject>

#include <functional>
#include <limits>
#include <vector>

class QVAudioPlayerDelegate;
class QVLyricEditView;
class QVSongCreateHelper;
namespace platform::ui {
class Button;
}

// The lyric editor's line previews: a listen button sings its line with the
// chosen singer and plays it on the shared player; the playing line's button
// stops it. One line is sung at a time.
class QVLinePreview : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();

  // `lineViews` are the editor's, in line order; `listener` becomes the
  // player's delegate when a line plays, while `isShown` answers yes.
  QVLinePreview(QVSynthesisTask::Synthesizer synthesizer, std::chrono::milliseconds timeout,
                const std::vector<QVLyricEditView*>& lineViews, QVAudioPlayerDelegate* listener,
                std::function<bool()> isShown, QObject* parent);

  // A press on the listen button of the line at `index`, sung with the
  // files of `song`'s tune and singer.
  void listen(std::size_t index, platform::ui::Button* listenBtn, const QVSongCreateHelper& song);
  // The player reached the end of the line.
  void playbackFinished();
  // Drops the preview being sung, if any.
  void cancel();

  bool isCreating() const { return isCreating_; }
  std::size_t previousPlayingIndex() const { return previousPlayingIndex_; }
  void resetPreviousPlayingIndex() { previousPlayingIndex_ = kNoLine; }

 private:
  void resetListenBtnAt(std::size_t index);
  void finished(std::size_t index, const QVSynthesisTask::Outcome& outcome);

  const std::vector<QVLyricEditView*>& lineViews_;
  QVAudioPlayerDelegate* listener_;
  std::function<bool()> isShown_;
  QVSynthesisTask* task_;
  std::size_t previousPlayingIndex_ = kNoLine;
  bool isCreating_ = false;
};
