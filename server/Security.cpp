/*
 * Wraps Qt's system random generator, SHA-256 and HMAC-SHA-256 as hex strings, and loads or makes
 * the 32-byte server key.
 */
#include "server/Security.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

#include <stdexcept>

namespace server {

std::string randomHex(int bytes) {
  QByteArray data(bytes, Qt::Uninitialized);
  // bounded(256) gives each byte a value from 0 to 255, and hex doubles the length: randomHex(32)
  // is 64 characters.
  for (char& byte : data) byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return data.toHex().toStdString();
}

std::string randomDigits(int digits) {
  std::string code;
  // Leading zeros are kept, so the code always has exactly `digits` characters.
  for (int i = 0; i < digits; ++i) code += static_cast<char>('0' + QRandomGenerator::system()->bounded(10));
  return code;
}

std::string sha256Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

std::string hmacSha256Hex(const QByteArray& key, const std::string& text) {
  return QMessageAuthenticationCode::hash(QByteArray::fromStdString(text), key, QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
  // Only a length difference ends the comparison early.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

QByteArray loadOrCreateServerKey(const std::string& path) {
  const QString file = QString::fromStdString(path);
  QFile existing(file);
  if (existing.open(QIODevice::ReadOnly)) {
    const QByteArray key = existing.readAll();
    // A file of any other size is replaced by a new key.
    if (key.size() == 32) return key;
  }
  const QByteArray key = QByteArray::fromHex(QByteArray::fromStdString(randomHex(32)));
  // QSaveFile writes to a temporary file and only commit() puts it in place, so a failed write
  // leaves no partial key.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(key) != key.size() ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !out.commit()) {
    throw std::runtime_error("cannot write the server key " + path);
  }
  return key;
}

}  // namespace server
