#pragma once

#include <QByteArray>

#include <string>

namespace server {

// Lower-case hex of `bytes` bytes from the system's CSPRNG.
std::string randomHex(int bytes);
// A decimal code of `digits` digits from the system's CSPRNG.
std::string randomDigits(int digits);
std::string sha256Hex(const std::string& text);
std::string hmacSha256Hex(const QByteArray& key, const std::string& text);
// Compares without stopping at the first difference.
bool constantTimeEquals(const std::string& a, const std::string& b);

// The key that turns session nonces into session tokens. Kept in a file of
// its own (owner-only) beside the database, made on first start.
QByteArray loadOrCreateServerKey(const std::string& path);

}  // namespace server
