#pragma once

#include "model/QVUserModel.h"

// A vote for a song, as the vote and unvote requests answer it.
class QVVoteModel : public QVModel<QVVoteModel> {
 public:
  static constexpr const char* kClassName = "QVVoteModel";

  std::optional<QString> _id;
  std::shared_ptr<QVUserModel> owner;
  double createTime = 0;
  double updateTime = 0;

  static constexpr auto fields() {
    using M = QVVoteModel;
    return std::make_tuple(QVField{"_id", &M::_id}, QVField{"owner", &M::owner},
                           QVField{"createTime", &M::createTime}, QVField{"updateTime", &M::updateTime});
  }
};
