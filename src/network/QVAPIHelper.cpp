#include "network/QVAPIHelper.h"

#include "model/QVUserModel.h"
#include "network/QVAPISettings.h"
#include "network/QVAPISignature.h"
#include "platform/DeviceInfo.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

QString timestampText() {
  // Seconds since 1970 truncated to a signed 32-bit integer, as the server
  // expects.
  return QString::number(static_cast<qint32>(QDateTime::currentSecsSinceEpoch()));
}

// A list value gives its elements in sorted order; a text gives itself.
QStringList sortedElements(const QVAPIParamValue& value) {
  QStringList elements = std::holds_alternative<QStringList>(value) ? std::get<QStringList>(value)
                                                                    : QStringList{std::get<QString>(value)};
  std::sort(elements.begin(), elements.end());
  return elements;
}

}  // namespace

void QVAPIHelper::addHeaderToRequest(QVHTTPRequest& request) {
  const QVAPISettings settings = QVAPISettings::current();
  const QString deviceKey = platform::DeviceInfo::vendorIdentifier();
  const QString timestamp = timestampText();

  request.setHeader(QStringLiteral("Api-Key"), settings.apiKey);
  request.setHeader(QStringLiteral("App-Version"), settings.appVersion);
  request.setHeader(QStringLiteral("Api-Device-Key"), deviceKey);
  request.setHeader(QStringLiteral("Api-Token"), QVAPISignature::apiToken(settings.apiSecret, settings.apiKey,
                                                                          settings.appVersion, timestamp));
  request.setHeader(QStringLiteral("Api-Timestamp"), timestamp);

  const auto user = QVUserModel::currentUser();
  if (user && user->_id && user->token) {
    request.setHeader(QStringLiteral("Api-User-Id"), *user->_id);
    request.setHeader(
        QStringLiteral("Api-User-Token"),
        QVAPISignature::userToken(settings.apiSecret, *user->_id, deviceKey, *user->token, timestamp));
  }
}

QString QVAPIHelper::buildQueryString(const QVAPIParams& params, bool filter) {
  QStringList pairs;
  for (const auto& [key, value] : params) {
    if (key == QLatin1String("api")) continue;
    const bool unescapedList = filter && isListParameter(key);
    const QString writtenKey = encodeUrl(unescapedList ? key.chopped(2) : key);
    for (const QString& element : sortedElements(value)) {
      pairs << writtenKey + QLatin1Char('=') + (unescapedList ? element : encodeUrl(element));
    }
  }
  return pairs.join(QLatin1Char('&'));
}

QString QVAPIHelper::encodeUrl(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QString escaped;
  escaped.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      escaped += QLatin1Char(c);
    } else {
      escaped += QLatin1Char('%');
      escaped += QLatin1Char(kHexDigits[byte >> 4]);
      escaped += QLatin1Char(kHexDigits[byte & 0x0F]);
    }
  }
  return escaped;
}

QString QVAPIHelper::encodePathSegment(const QString& text) {
  if (text == QLatin1String(".") || text == QLatin1String(".."))
    return QString(text).replace(QLatin1Char('.'), QLatin1String("%2E"));
  return encodeUrl(text);
}

QString QVAPIHelper::md5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool QVAPIHelper::isListParameter(const QString& key) {
  return key.size() >= 2 && key.endsWith(QLatin1String("[]"));
}
