#pragma once

#include <memory>

class QVRequestGroup;
class QVUserModel;

// The signed-in user afresh from the service ("user/<id>"), saved as the
// signed-in user, for counts that change on the service (songs published,
// notices unread).
namespace QVCurrentUserRefresh {

// Sends the request through `requests`; nothing without a signed-in user.
// The answer is saved only while the same user is still signed in, so a
// late answer never signs a signed-out user in again.
void send(QVRequestGroup& requests);

// The refreshed user as it is saved: the answer, with the stored session
// token and end when the answer carries none, so a refresh never signs the
// user out.
std::shared_ptr<QVUserModel> refreshedUser(const std::shared_ptr<QVUserModel>& answer,
                                           const std::shared_ptr<QVUserModel>& stored);

}  // namespace QVCurrentUserRefresh
