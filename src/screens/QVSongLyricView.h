#pragma once

#include "model/QVLyricModel.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

// One lyric line over a cover picture: shows the words of the line sung at
// the playback time, either the tune's words or the user's own. Callers feed
// it the time several times a second; the text is set and measured only when
// the line changes. It has no background of its own.
class QVSongLyricView : public QWidget {
  Q_OBJECT

 public:
  explicit QVSongLyricView(const QRect& frame, QWidget* parent = nullptr);

  // Replaces the lines followed; the selection and the text stay until the
  // next update.
  void setUpWithLyrics(std::vector<std::shared_ptr<QVLyricModel>> lyrics);
  // Shows the tune's words of the line at `seconds`.
  void updateLyricWithTimepoint(double seconds);
  // Shows the user's words of the line at `seconds`.
  void updateDraftLyricWithTimepoint(double seconds);

  const std::vector<std::shared_ptr<QVLyricModel>>& lyrics() const { return lyrics_; }
  const std::shared_ptr<QVLyricModel>& selectedLyric() const { return selectedLyric_; }
  QLabel* lyricLabel() const { return lyricLabel_; }

  static constexpr int kSideMargin = 12;
  static constexpr int kBottomMargin = 16;
  static constexpr int kFontSize = 18;

 private:
  enum class Words { Tune, Draft };
  void update(double seconds, Words words);
  void show(const QString& text);

  std::vector<std::shared_ptr<QVLyricModel>> lyrics_;
  std::shared_ptr<QVLyricModel> selectedLyric_;
  QLabel* lyricLabel_;
};
