#pragma once

#include "network/QVBaseAPI.h"

// "user/<id>/unfollow": the signed-in user unfollows a user. No result is
// mapped; a success posts QVNotificationsUnFollowUser on the main queue.
class QVUserUnfollowAPI : public QVBaseAPI {
 public:
  std::optional<QString> _id;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override;
  void callbackWithMappedResponse(const QVMappedResponse& mappedResponse) override;
};
