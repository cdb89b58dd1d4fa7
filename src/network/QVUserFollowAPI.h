#pragma once

#include "network/QVBaseAPI.h"

// "user/<id>/follow": the signed-in user follows a user. No result is
// mapped; a success posts QVNotificationsFollowUser on the main queue.
class QVUserFollowAPI : public QVBaseAPI {
 public:
  std::optional<QString> _id;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override;
  void callbackWithMappedResponse(const QVMappedResponse& mappedResponse) override;
};
