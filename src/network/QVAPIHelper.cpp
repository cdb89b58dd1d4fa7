/*
 * Turns request parameters into escaped query text and signs requests. QueryWriter writes each
 * parameter's pairs into one shared byte buffer through appendEncoded, which percent-escapes every
 * UTF-8 byte outside the unreserved set. buildQueryString and queryText differ only in the filter
 * flag and in merging a second map. addHeaderToRequest reads the settings, device key and current
 * user on each call, and md5 streams pieces into one digest.
 */
#include "network/QVAPIHelper.h"

#include "model/QVUserModel.h"
#include "network/QVAPISettings.h"
#include "network/QVAPISignature.h"
#include "platform/DeviceInfo.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";
// Every request's headers: the five signed ones and the two of a user.
constexpr std::size_t kHeaderCount = 7;

// These bytes pass unescaped; every other byte becomes three characters.
bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

bool isAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

void appendByte(QByteArray& out, char c, bool escape) {
  const auto byte = static_cast<unsigned char>(c);
  if (!escape || isUnreserved(byte)) {
    out += c;
    return;
  }
  // For example a space (0x20) becomes "%20" and "[" becomes "%5B".
  out += '%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// Appends the UTF-8 bytes of `text`, escaped unless `escape` is off. Most
// texts are ASCII and go through without a conversion.
void appendEncoded(QByteArray& out, QStringView text, bool escape = true) {
  // Characters below 0x80 equal their UTF-8 byte, so skipping the conversion gives the same
  // output.
  if (isAscii(text)) {
    for (const QChar c : text) appendByte(out, static_cast<char>(c.unicode()), escape);
    return;
  }
  for (const char c : text.toUtf8()) appendByte(out, c, escape);
}

QString timestampText() {
  // Seconds since 1970 truncated to a signed 32-bit integer, as the server
  // expects.
  return QString::number(static_cast<qint32>(QDateTime::currentSecsSinceEpoch()));
}

// Writes the pairs of one parameter: a text gives one, a list one per
// element in sorted order.
class QueryWriter {
 public:
  QueryWriter(QByteArray& out, bool filter) : out_(out), filter_(filter) {}

  void write(const QString& key, const QVAPIParamValue& value) {
    // The key "api" is never written, even when passed.
    if (key == QLatin1String("api")) return;
    const bool unescapedList = filter_ && QVAPIHelper::isListParameter(key);
    // With filter on, "ids[]" holding {"b", "a c"} is written as "ids=a c&ids=b"; with it off, as
    // "ids%5B%5D=a%20c&ids%5B%5D=b".
    const QStringView writtenKey = unescapedList ? QStringView(key).chopped(2) : QStringView(key);
    if (const auto* text = std::get_if<QString>(&value)) return writePair(writtenKey, *text, !unescapedList);
    // A copy: sorting leaves the caller's list in its own order.
    QStringList elements = std::get<QStringList>(value);
    std::sort(elements.begin(), elements.end());
    for (const QString& element : elements) writePair(writtenKey, element, !unescapedList);
  }

 private:
  void writePair(QStringView key, QStringView value, bool escapeValue) {
    // An empty buffer marks the first pair, so the writer must start on a buffer that is empty or
    // already holds pairs.
    if (!out_.isEmpty()) out_ += '&';
    appendEncoded(out_, key);
    out_ += '=';
    appendEncoded(out_, value, escapeValue);
  }

  QByteArray& out_;
  bool filter_;
};

}  // namespace

void QVAPIHelper::addHeaderToRequest(QVHTTPRequest& request) {
  const QVAPISettings settings = QVAPISettings::current();
  const QString deviceKey = platform::DeviceInfo::vendorIdentifier();
  // One timestamp serves both signatures and the header, so they agree even across a second
  // boundary.
  const QString timestamp = timestampText();

  request.headers.reserve(request.headers.size() + kHeaderCount);
  request.setHeader(QStringLiteral("Api-Key"), settings.apiKey);
  request.setHeader(QStringLiteral("App-Version"), settings.appVersion);
  request.setHeader(QStringLiteral("Api-Device-Key"), deviceKey);
  request.setHeader(QStringLiteral("Api-Token"), QVAPISignature::apiToken(settings.apiSecret, settings.apiKey,
                                                                          settings.appVersion, timestamp));
  request.setHeader(QStringLiteral("Api-Timestamp"), timestamp);

  const auto user = QVUserModel::currentUser();
  // Without an id or a token, only the five signed headers are set.
  if (user && user->_id && user->token) {
    request.setHeader(QStringLiteral("Api-User-Id"), *user->_id);
    request.setHeader(
        QStringLiteral("Api-User-Token"),
        QVAPISignature::userToken(settings.apiSecret, *user->_id, deviceKey, *user->token, timestamp));
  }
}

QString QVAPIHelper::buildQueryString(const QVAPIParams& params, bool filter) {
  QByteArray query;
  QueryWriter writer(query, filter);
  for (const auto& [key, value] : params) writer.write(key, value);
  // fromUtf8, since filtered list values can carry unescaped non-ASCII bytes.
  return QString::fromUtf8(query);
}

QByteArray QVAPIHelper::queryText(const QVAPIParams& params, const QVAPIParams& replacing) {
  QByteArray query;
  query.reserve(256);
  QueryWriter writer(query, false);
  // Both are sorted by key: one merged walk writes them in order.
  auto own = params.begin();
  auto other = replacing.begin();
  // For example, params {a:1, b:2} and replacing {b:9, c:3} give "a=1&b=9&c=3"; the own b is
  // skipped.
  while (own != params.end() || other != replacing.end()) {
    if (other == replacing.end() || (own != params.end() && own->first < other->first)) {
      writer.write(own->first, own->second);
      ++own;
      continue;
    }
    // On equal keys the own entry is dropped and the replacing one is written.
    if (own != params.end() && own->first == other->first) ++own;
    writer.write(other->first, other->second);
    ++other;
  }
  return query;
}

QString QVAPIHelper::encodeUrl(const QString& text) {
  QByteArray escaped;
  escaped.reserve(text.size() * 3);
  appendEncoded(escaped, text);
  // The escaped text is pure ASCII, so Latin-1 reads it unchanged.
  return QString::fromLatin1(escaped);
}

QString QVAPIHelper::encodePathSegment(const QString& text) {
  // Only the whole segments "." and ".." change: ".." gives "%2E%2E", while "a.b" keeps its dot.
  if (text == QLatin1String(".") || text == QLatin1String(".."))
    return QString(text).replace(QLatin1Char('.'), QLatin1String("%2E"));
  return encodeUrl(text);
}

QString QVAPIHelper::md5(const QString& text) { return md5({QStringView(text)}); }

QString QVAPIHelper::md5(std::initializer_list<QStringView> pieces) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  QVarLengthArray<char, 256> bytes;
  for (const QStringView piece : pieces) {
    // requiredSpace is an upper bound; appendToBuffer returns where the bytes really end, and only
    // those are hashed.
    bytes.resize(toUtf8.requiredSpace(piece.size()));
    const char* end = toUtf8.appendToBuffer(bytes.data(), piece);
    hash.addData(QByteArrayView(bytes.data(), end - bytes.data()));
  }
  const QByteArrayView digest = hash.resultView();
  // The 16 digest bytes give 32 hex characters, written in place.
  QString hex(digest.size() * 2, Qt::Uninitialized);
  QChar* out = hex.data();
  for (const char c : digest) {
    const auto byte = static_cast<unsigned char>(c);
    *out++ = QLatin1Char(kLowerHexDigits[byte >> 4]);
    *out++ = QLatin1Char(kLowerHexDigits[byte & 0x0F]);
  }
  return hex;
}

bool QVAPIHelper::isListParameter(const QString& key) {
  // The key "[]" itself counts, and with the filter on it is written under an empty key.
  return key.size() >= 2 && key.endsWith(QLatin1String("[]"));
}
