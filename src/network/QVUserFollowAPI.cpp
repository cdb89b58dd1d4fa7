/*
 * Builds the follow path with the user path helper. After the base class has handled a mapped
 * response, it posts the follow notification.
 */
#include "network/QVUserFollowAPI.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"
#include "platform/NotificationCenter.h"

QString QVUserFollowAPI::apiPath() const { return QVUserAPI::userPath(_id, u"/follow"); }

void QVUserFollowAPI::callbackWithMappedResponse(const QVMappedResponse& mappedResponse) {
  QVBaseAPI::callbackWithMappedResponse(mappedResponse);
  platform::NotificationCenter::defaultCenter().post(QVNotificationsFollowUser);
}
