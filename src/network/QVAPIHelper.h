#pragma once

#include "network/QVAPIParams.h"
#include "network/QVHTTPRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <initializer_list>

// The header, signature and query rules every request follows. Keeps no
// state of its own.
class QVAPIHelper {
 public:
  // Sets, in this order: "Api-Key", "App-Version", "Api-Device-Key",
  // "Api-Token" (MD5 of secret + key + version + timestamp), "Api-Timestamp",
  // and for a signed-in user with an id and a token "Api-User-Id" and
  // "Api-User-Token" (MD5 of secret + user id + device key + user token +
  // timestamp). Both signatures use the same timestamp.
  static void addHeaderToRequest(QVHTTPRequest& request);

  // The sorted, escaped "key=value" pairs joined by "&", leaving out the
  // key "api". With `filter` on, list parameters are written under the key
  // without its "[]" and with unescaped values.
  static QString buildQueryString(const QVAPIParams& params, bool filter = false);
  // The query text of `params` with the pairs of `replacing` in place of
  // same-named ones, as UTF-8 bytes, without a copy of either.
  static QByteArray queryText(const QVAPIParams& params, const QVAPIParams& replacing);

  // The UTF-8 bytes of `text`, each one outside A-Z a-z 0-9 - . _ ~ written
  // as "%" and two upper-case hexadecimal digits.
  static QString encodeUrl(const QString& text);
  // encodeUrl for one segment of a request path, such as an id: "." and
  // ".." are escaped too ("%2E"), so that no id can be read as a step up
  // or a stay in place and change the path.
  static QString encodePathSegment(const QString& text);

  // Lower-case hexadecimal MD5 of the UTF-8 text.
  static QString md5(const QString& text);
  // The same of the pieces one after another, without joining them first.
  static QString md5(std::initializer_list<QStringView> pieces);

  static bool isListParameter(const QString& key);
};
