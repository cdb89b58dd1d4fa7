/*
 * Builds the unfollow path with the user path helper. After the base class has handled a mapped
 * response, it posts the unfollow notification.
 */
#include "network/QVUserUnfollowAPI.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"
#include "platform/NotificationCenter.h"

QString QVUserUnfollowAPI::apiPath() const { return QVUserAPI::userPath(_id, u"/unfollow"); }

void QVUserUnfollowAPI::callbackWithMappedResponse(const QVMappedResponse& mappedResponse) {
  QVBaseAPI::callbackWithMappedResponse(mappedResponse);
  platform::NotificationCenter::defaultCenter().post(QVNotificationsUnFollowUser);
}
