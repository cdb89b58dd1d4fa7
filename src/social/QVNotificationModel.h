#pragma once

#include "model/QVUserModel.h"

// One notice: a short text from another user and a target to open (a route
// of the app or a web address).
class QVNotificationModel : public QVModel<QVNotificationModel> {
 public:
  static constexpr const char* kClassName = "QVNotificationModel";

  std::optional<QString> _id;
  bool hasRead = false;
  std::optional<QString> content;
  std::optional<QString> url;
  std::shared_ptr<QVUserModel> sender;
  std::shared_ptr<QVUserModel> receiver;
  double createTime = 0;

  static constexpr auto fields() {
    using M = QVNotificationModel;
    return std::make_tuple(QVField{"_id", &M::_id}, QVField{"hasRead", &M::hasRead},
                           QVField{"content", &M::content}, QVField{"url", &M::url},
                           QVField{"sender", &M::sender}, QVField{"receiver", &M::receiver},
                           QVField{"createTime", &M::createTime});
  }
};
