/*
 * Builds route text from the pattern constants by swapping each segment that starts with ':' for a
 * given value, so each builder matches the pattern the router registers. Only songList encodes its
 * value.
 */
#include "screens/Routes.h"

#include <QStringList>
#include <QUrl>

#include <initializer_list>

namespace Routes {
namespace {

// The pattern with its ":name" segments replaced by `values`, in order.
QString filled(const QString& pattern, std::initializer_list<QString> values) {
  QStringList segments = pattern.split(QLatin1Char('/'));
  auto value = values.begin();
  for (QString& segment : segments) {
    // Values are used in order, and placeholders left without a value stay as written; values go
    // in unescaped, so kUserEdit with "42" gives /user/42/edit.
    if (segment.startsWith(QLatin1Char(':')) && value != values.end()) segment = *value++;
  }
  return segments.join(QLatin1Char('/'));
}

}  // namespace

QString songList(const QString& tagName) {
  // Only the tag name is percent-encoded; for example, "a b" gives /song/?tagName=a%20b.
  return kSongList + QStringLiteral("?tagName=") + QString::fromLatin1(QUrl::toPercentEncoding(tagName));
}

QString song(const QString& songId) { return filled(kSong, {songId}); }

// The result is /song/<id>/?isCreate=1, with a slash before the query.
QString publishedSong(const QString& songId) { return song(songId) + QStringLiteral("/?isCreate=1"); }

QString tune(const QString& tuneId) { return filled(kTune, {tuneId}); }

QString singer(const QString& singerId) { return filled(kSinger, {singerId}); }

QString user(const QString& userId) { return filled(kUser, {userId}); }

QString userEdit(const QString& userId) { return filled(kUserEdit, {userId}); }

QString userFollowing(const QString& userId) { return filled(kUserFollowing, {userId}); }

QString userFollower(const QString& userId) { return filled(kUserFollower, {userId}); }

QString singerSelectToEdit() { return kSingerSelect + QStringLiteral("?edit=1"); }

}  // namespace Routes
