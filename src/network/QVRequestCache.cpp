/*
 * Stores one JSON result per request in the documents folder. The file is named by the MD5 of the
 * API path followed by the parameters rendered as a JSON object. The constructor fixes that path
 * once; `load` and `save` read or replace the file, and `removeAll` deletes every file named like
 * such a hash.
 */
#include "network/QVRequestCache.h"

#include "network/QVAPIHelper.h"
#include "platform/FilePlaces.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

nlohmann::json renderParams(const QVAPIParams& params) {
  // A JSON object keeps the map's sorted key order and, unlike a query text,
  // leaves no key out.
  auto rendered = nlohmann::json::object();
  for (const auto& [key, value] : params) {
    if (const auto* text = std::get_if<QString>(&value)) {
      rendered[key.toStdString()] = text->toStdString();
    } else {
      auto list = nlohmann::json::array();
      for (const QString& element : std::get<QStringList>(value)) list.push_back(element.toStdString());
      rendered[key.toStdString()] = std::move(list);
    }
  }
  return rendered;
}

}  // namespace

QVRequestCache::QVRequestCache(QString apiPath, const QVAPIParams& params)
    : filePath_(platform::FilePlaces::documentsFolder() + QLatin1Char('/') +
                QVAPIHelper::md5(cacheKey(apiPath, params))) {}

// For example, the path "common/config" with the key "index_banner" gives the key
// common/config{"key":"index_banner"}.
QString QVRequestCache::cacheKey(const QString& apiPath, const QVAPIParams& params) {
  return apiPath + QString::fromStdString(renderParams(params).dump());
}

void QVRequestCache::removeAll() {
  // Cached results are the documents folder's files named by an MD5 alone.
  static const QRegularExpression cacheName(QStringLiteral("^[0-9a-f]{32}$"));
  QDir folder(platform::FilePlaces::documentsFolder());
  for (const QString& name : folder.entryList(QDir::Files)) {
    // Other files, such as hashes in upper case or names with an extension, are left alone.
    if (cacheName.match(name).hasMatch()) folder.remove(name);
  }
}

std::optional<nlohmann::json> QVRequestCache::load() const {
  QFile file(filePath_);
  // A missing file and a file that cannot be opened both give nullopt.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  // Parsing without exceptions turns a truncated or corrupt file into a discarded value instead of
  // a throw.
  auto result = nlohmann::json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
  if (result.is_discarded()) return std::nullopt;
  return result;
}

bool QVRequestCache::save(const nlohmann::json& result) const {
  // QSaveFile writes to a temporary file and renames it over the old one on commit, so a failed
  // save leaves the previous result in place.
  QSaveFile file(filePath_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string text = result.dump();
  file.write(text.data(), static_cast<qint64>(text.size()));
  // A failed write makes the commit fail, so the returned false covers both cases.
  return file.commit();
}
