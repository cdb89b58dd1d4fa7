#pragma once

#include <QString>

#include <memory>
#include <optional>

class QVBaseAPI;

// A follow (`follow` true) or unfollow request for the user `userId`, not yet sent.
std::shared_ptr<QVBaseAPI> makeFollowRequest(const std::optional<QString>& userId, bool follow);
