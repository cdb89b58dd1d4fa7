#pragma once

#include "model/QVLyricModel.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"

#include <memory>
#include <optional>
#include <vector>

// An unfinished song kept on the device, one per tune and singer pair.
// Two drafts are equal when they are of exactly the same class and their
// ids are equal (two missing ids count as equal).
class QVDraftModel : public QVModel<QVDraftModel> {
 public:
  static constexpr const char* kClassName = "QVDraftModel";

  std::shared_ptr<QVTuneModel> tune;
  std::shared_ptr<QVSingerModel> singer;
  std::vector<std::shared_ptr<QVLyricModel>> editLyrics;  // the lines with the user's words
  std::optional<QString> name;
  std::optional<QString> intro;
  std::optional<QString> eventId;
  double createTime = 0;  // seconds since 1970
  double updateTime = 0;

  // The MD5 (lower-case hex) of the tune's _id followed by the singer's
  // _id; none when the tune or the singer or either id is missing. Each
  // read also stores the value, so the archive holds it.
  std::optional<QString> _id() const;

  bool isEqual(const QVBaseModel& other) const override;
  std::size_t hash() const override;

  static constexpr auto fields() {
    using M = QVDraftModel;
    return std::make_tuple(QVField{"_id", &M::storedId_}, QVField{"tune", &M::tune},
                           QVField{"singer", &M::singer}, QVField{"editLyrics", &M::editLyrics},
                           QVField{"name", &M::name}, QVField{"intro", &M::intro},
                           QVField{"eventId", &M::eventId}, QVField{"createTime", &M::createTime},
                           QVField{"updateTime", &M::updateTime});
  }

 private:
  mutable std::optional<QString> storedId_;
};
