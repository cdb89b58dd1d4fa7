/*
 * Database helpers for notices: notify stores an unread notification, nicknameOf reads a display
 * name with a fallback, and rowExists checks an id in a table.
 */
#include "server/Notices.h"

#include "server/Connection.h"
#include "server/Security.h"
#include "server/ServiceSettings.h"

namespace server {

void notify(Connection& db, const std::string& receiverId, const std::string& senderId,
            const std::string& content, const std::string& url) {
  // Self-notices are skipped before any database work.
  if (receiverId == senderId) return;
  SQLite::Statement insert(db,
                           "INSERT INTO notifications (id, receiver_id, sender_id, content, url, has_read, "
                           "create_time) VALUES (?, ?, ?, ?, ?, 0, ?)");
  // Each notice gets a fresh random id; has_read starts at 0 in the SQL and create_time comes from
  // nowSeconds().
  insert.bind(1, randomHex(12));
  insert.bind(2, receiverId);
  insert.bind(3, senderId);
  insert.bind(4, content);
  insert.bind(5, url);
  insert.bind(6, nowSeconds());
  insert.exec();
}

std::string nicknameOf(Connection& db, const std::string& userId) {
  SQLite::Statement row(db, "SELECT nickname FROM users WHERE id = ?");
  row.bind(1, userId);
  // A NULL nickname and an empty one both fall back.
  if (row.executeStep() && !row.getColumn(0).isNull() && !row.getColumn(0).getString().empty()) {
    return row.getColumn(0).getString();
  }
  return "有人";
}

bool rowExists(Connection& db, const char* table, const std::string& id) {
  // The table name is pasted into the SQL, so it must be fixed text; only the id is bound.
  // executeStep is true when a row comes back.
  SQLite::Statement row(db, std::string("SELECT 1 FROM ") + table + " WHERE id = ?");
  row.bind(1, id);
  return row.executeStep();
}

}  // namespace server
