/*
 * Works out the lyric line's edit flags and keeps equality and hashing to the tune's words and the
 * start position.
 */
#include "model/QVLyricModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr char16_t kFirstChineseCharacter = u'\u4E00';
constexpr char16_t kLastChineseCharacter = u'\u9FA5';

qsizetype lengthOf(const std::optional<QString>& text) { return text ? text->size() : 0; }

}  // namespace

bool QVLyricModel::lengthMatch() const { return lengthOf(lyric) == lengthOf(draft); }

bool QVLyricModel::characterMatch() const {
  if (!draft) return false;
  // A present but empty draft has no unit to fail, so it matches.
  return std::all_of(draft->begin(), draft->end(), [](QChar unit) {
    return unit.unicode() >= kFirstChineseCharacter && unit.unicode() <= kLastChineseCharacter;
  });
}

bool QVLyricModel::hasEdit() const { return lengthMatch() && characterMatch(); }

void QVLyricModel::writeJSON(nlohmann::json& object) const {
  // The computed flags go after the fields; reading ignores them because fields() lists none of
  // them.
  QVModel::writeJSON(object);
  object["hasEdit"] = hasEdit();
  object["lengthMatch"] = lengthMatch();
  object["characterMatch"] = characterMatch();
}

bool QVLyricModel::isEqual(const QVBaseModel& other) const {
  if (this == &other) return true;
  if (typeid(*this) != typeid(other)) return false;
  const auto& that = static_cast<const QVLyricModel&>(other);
  return lyric == that.lyric && startPosition == that.startPosition;
}

std::size_t QVLyricModel::hash() const {
  // Hashes the same two fields that isEqual compares, so equal lines hash alike.
  return QVFieldValue::combine(QVFieldValue::hash(lyric), QVFieldValue::hash(startPosition));
}
