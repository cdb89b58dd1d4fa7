#pragma once

#include <QString>

// Every route of the app: the pattern a screen registers with the router and,
// beside it, the one function that builds the text that opens it, filled in
// from the pattern itself. A route without placeholders is its own text.
namespace Routes {

inline const QString kHome = QStringLiteral("/home");

// The songs of one tag, named by the query item "tagName".
inline const QString kSongList = QStringLiteral("/song/");
QString songList(const QString& tagName);

// One song; "isCreate=1" marks the page opened right after publishing.
inline const QString kSong = QStringLiteral("/song/:songId");
QString song(const QString& songId);
QString publishedSong(const QString& songId);

inline const QString kTune = QStringLiteral("/tune/:tuneId");
QString tune(const QString& tuneId);

inline const QString kSinger = QStringLiteral("/singer/:singerId");
QString singer(const QString& singerId);

inline const QString kEvent = QStringLiteral("/event/:eventId");

inline const QString kLogin = QStringLiteral("/login");
inline const QString kMine = QStringLiteral("/mine");
inline const QString kNotification = QStringLiteral("/notification");

inline const QString kUser = QStringLiteral("/user/:userId");
QString user(const QString& userId);

inline const QString kUserEdit = QStringLiteral("/user/:userId/edit");
QString userEdit(const QString& userId);

inline const QString kUserFollowing = QStringLiteral("/user/:userId/following");
QString userFollowing(const QString& userId);

inline const QString kUserFollower = QStringLiteral("/user/:userId/follower");
QString userFollower(const QString& userId);

// The creation flow, one screen after the other.
inline const QString kTuneSelect = QStringLiteral("/create.flow/tune.select/");
inline const QString kTuneSearch = QStringLiteral("/create.flow/tune.search/");
inline const QString kSingerSelect = QStringLiteral("/create.flow/singer.select/");
// The singer picker opened from the lyric editor, which stays open.
QString singerSelectToEdit();
inline const QString kLyricEdit = QStringLiteral("/create.flow/lyric.edit/");
inline const QString kCoverAdd = QStringLiteral("/create.flow/cover.add/");
inline const QString kSongSubmit = QStringLiteral("/create.flow/song.submit/");

}  // namespace Routes
