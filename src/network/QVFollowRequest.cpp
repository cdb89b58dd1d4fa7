/*
 * Makes an unsent follow or unfollow request. The id is passed on as given, even when it is empty,
 * and the caller sets the handlers and sends the request.
 */
#include "network/QVFollowRequest.h"

#include "network/QVUserFollowAPI.h"
#include "network/QVUserUnfollowAPI.h"

std::shared_ptr<QVBaseAPI> makeFollowRequest(const std::optional<QString>& userId, bool follow) {
  if (follow) {
    auto request = std::make_shared<QVUserFollowAPI>();
    request->_id = userId;
    return request;
  }
  auto request = std::make_shared<QVUserUnfollowAPI>();
  request->_id = userId;
  return request;
}
