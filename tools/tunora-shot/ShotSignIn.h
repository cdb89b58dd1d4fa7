#pragma once

#include <QString>

#include <optional>

// Signs the account of `mobile` in through the app's own three sign-in
// requests, for screenshots of screens that need a signed-in user. The
// stand-in server texts no one: it writes each code to its log, and the code
// is read from there (`serverLog`). The session is kept in memory only.
// Returns what went wrong, or nothing once the user is stored.
std::optional<QString> signInForShot(const QString& mobile, const QString& serverLog);

// Forgets the signed-in user again, so the settings keep nothing of it.
void signOutAfterShot();
