#pragma once

#include "model/QVModelFields.h"

// One timed lyric line: the tune's words, the user's new words, where the
// line sits in the song and among the tune's notes.
// Two lines are equal when their `lyric` and `startPosition` are; times,
// `draft` and `length` are not compared.
class QVLyricModel : public QVModel<QVLyricModel> {
 public:
  static constexpr const char* kClassName = "QVLyricModel";

  std::optional<QString> lyric;  // the tune's words (a published song's words after parsing its text)
  std::optional<QString> draft;  // the user's new words; missing until the user writes
  double startTime = 0;          // seconds into the song
  double endTime = 0;
  quint64 startPosition = 0;  // index of the line's first note in the notes file
  quint64 length = 0;         // notes (syllables) of the line
  bool isDuplicate = false;   // the tune's words equal those of another line

  // Worked out on every call from `lyric` and `draft`.
  bool hasEdit() const;         // lengthMatch and characterMatch
  bool lengthMatch() const;     // as many UTF-16 code units as `lyric`; missing text counts 0
  bool characterMatch() const;  // `draft` is present and all Chinese characters (U+4E00-U+9FA5)

  static constexpr auto fields() {
    using M = QVLyricModel;
    return std::make_tuple(QVField{"lyric", &M::lyric}, QVField{"draft", &M::draft},
                           QVField{"startTime", &M::startTime}, QVField{"endTime", &M::endTime},
                           QVField{"startPosition", &M::startPosition}, QVField{"length", &M::length},
                           QVField{"isDuplicate", &M::isDuplicate});
  }

  // Also writes the computed flags, which reading ignores.
  void writeJSON(nlohmann::json& object) const override;
  bool isEqual(const QVBaseModel& other) const override;
  std::size_t hash() const override;
};
