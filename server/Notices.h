#pragma once

#include <string>

namespace server {

class Connection;

// Leaves a notice for `receiverId` from `senderId` that leads to `url` (an app
// route). Nothing is left for one's own actions.
void notify(Connection& db, const std::string& receiverId, const std::string& senderId,
            const std::string& content, const std::string& url);

// The nickname of `userId`, or "有人" when none is set.
std::string nicknameOf(Connection& db, const std::string& userId);

// True when `id` names a row of `table` (a fixed table name, never client text).
bool rowExists(Connection& db, const char* table, const std::string& id);

}  // namespace server
