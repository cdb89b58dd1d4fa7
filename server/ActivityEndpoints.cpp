/*
 * Registers the POST endpoints for device registration, new songs, bullets, votes, reports and
 * tune requests. Each handler reads and bounds its parameters from the request before it opens the
 * database. It then runs its existence checks, rate limits and inserts inside one writeOrRefuse
 * callback. The callback returns a Refusal, which answerOf turns into an error answer, or nullopt
 * on success. The song and bullet handlers write their answers into a JsonWriter from
 * ApiAnswer::resultWriter inside that same write, and okWritten closes it. Reports and tune
 * requests accept anonymous callers and are limited both per requester key and per source address.
 */
#include "model/QVLrcHelper.h"
#include "server/Connection.h"
#include "server/Endpoints.h"
#include "server/Notices.h"
#include "server/Params.h"
#include "server/RateLimits.h"
#include "server/Refusal.h"
#include "server/Security.h"
#include "server/Views.h"

namespace server {
namespace {

using nlohmann::json;

constexpr size_t kMaxBulletUnits = 29;  // the client never flies 30 UTF-16 units or more

// Anonymous requests count per device.
std::string requesterOf(const Call& call) {
  // A signed-in viewer is counted by user id. Otherwise the device key must be 1 to 64 bytes, and
  // the "device:" prefix marks the stored requester as a device key rather than a user id.
  if (call.caller.viewer) return call.caller.viewer->userId;
  if (call.caller.deviceKey.empty() || call.caller.deviceKey.size() > 64) {
    throw ApiError(codes::kInvalid, "缺少设备标识");
  }
  return "device:" + call.caller.deviceKey;
}

ApiAnswer saveDevice(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const std::string deviceKey = params.requiredText("deviceKey", 64);
  const auto token = params.text("token", 200);
  const auto version = params.text("version", 32);
  const auto channel = params.text("channel", 32);
  const auto system = params.text("system", 128);
  // On conflict, COALESCE keeps the stored token when none is sent, while version, channel and
  // system are overwritten, with NULL when omitted.
  context.db.write([&](Connection& db) {
    SQLite::Statement upsert(
        db,
        "INSERT INTO devices (device_key, token, version, channel, system, update_time) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(device_key) DO UPDATE SET "
        "token = COALESCE(excluded.token, token), version = excluded.version, "
        "channel = excluded.channel, system = excluded.system, update_time = excluded.update_time");
    upsert.bind(1, deviceKey);
    // Parameters 2 to 5 follow the column order token, version, channel, system, and an absent
    // value binds NULL. After the loop index is 6, the update_time slot.
    int index = 2;
    for (const auto& text : {token, version, channel, system})
      text ? upsert.bind(index++, *text) : upsert.bind(index++);
    upsert.bind(index, nowSeconds());
    upsert.exec();
  });
  // The client keeps its push token only when it comes back as sent.
  return ApiAnswer::ok(token ? json{{"token", *token}} : json::object());
}

// Whether `key` names a stored object of `bucket` uploaded by `userId`.
bool isOwnUpload(Connection& db, const std::string& key, const std::string& bucket,
                 const std::string& userId) {
  // Fails when no file row exists, when it is in another bucket, or when someone else uploaded it,
  // so a picture key cannot pass as audio.
  const auto file = findFile(db, key);
  return file && file->bucket == bucket && file->uploader == userId;
}

ApiAnswer createSong(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  const Params params(call.request);
  // The 30-unit limit applies to the raw text; trimming happens afterwards.
  const std::string name = trimmed(params.requiredText("name", 30));
  const auto intro = params.text("intro", 500);
  const auto lrc = params.text("lrc", 20000);
  // Lyrics are parsed before the database is opened, so malformed text never costs a write.
  if (lrc && !QVLrcHelper::parseLyric(QString::fromStdString(*lrc)))
    throw ApiError(codes::kInvalid, "歌词格式错误");
  const auto tuneId = params.id("tuneId");
  const auto singerId = params.id("singerId");
  const auto eventId = params.id("eventId");
  const auto coverPath = params.text("coverPath", 256);
  const auto audioPath = params.text("audioPath", 256);
  if (!tuneId || !singerId) throw ApiError(codes::kInvalid, "缺少曲调或歌手");
  // The id is generated before the write so that Views can load the new row inside the same
  // callback.
  const std::string id = randomHex(12);
  JsonWriter answer = ApiAnswer::resultWriter();
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    SQLite::Statement profile(db, "SELECT is_new FROM users WHERE id = ?");
    profile.bind(1, viewer.userId);
    // A missing user row is refused the same way as a profile still marked is_new.
    if (!profile.executeStep() || profile.getColumn(0).getInt() != 0) {
      return ApiError(codes::kForbidden, "请先完善个人资料");
    }
    if (!rowExists(db, "tunes", *tuneId)) return ApiError(codes::kNotFound, "曲调不存在");
    if (!rowExists(db, "singers", *singerId)) return ApiError(codes::kNotFound, "歌手不存在");
    if (eventId) {
      SQLite::Statement event(db, "SELECT is_open FROM events WHERE id = ?");
      event.bind(1, *eventId);
      if (!event.executeStep()) return ApiError(codes::kNotFound, "活动不存在");
      // A missing event gives kNotFound, while a closed one (is_open 0) gives kInvalid.
      if (event.getColumn(0).getInt() == 0) return ApiError(codes::kInvalid, "活动已结束");
    }
    // Audio is required and must be the caller's own upload in mediaBucket. A cover is optional
    // but, when given, must be the caller's own upload in pictureBucket.
    if (!audioPath || !isOwnUpload(db, *audioPath, context.settings.mediaBucket, viewer.userId))
      return ApiError(codes::kInvalid, "歌曲音频不存在");
    if (coverPath && !isOwnUpload(db, *coverPath, context.settings.pictureBucket, viewer.userId))
      return ApiError(codes::kInvalid, "封面图片不存在");
    const double now = nowSeconds();
    SQLite::Statement insert(
        db,
        "INSERT INTO songs (id, name, intro, lrc, cover_key, audio_key, owner_id, tune_id, "
        "singer_id, event_id, create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Binding order matches the column list: id, name, intro, lrc, cover_key, audio_key, owner_id,
    // tune_id, singer_id, event_id, then the same `now` for both create_time and update_time,
    // ending at index 12.
    int index = 1;
    insert.bind(index++, id);
    insert.bind(index++, name);
    for (const auto& text : {intro, lrc, coverPath})
      text ? insert.bind(index++, *text) : insert.bind(index++);
    insert.bind(index++, *audioPath);
    insert.bind(index++, viewer.userId);
    insert.bind(index++, *tuneId);
    insert.bind(index++, *singerId);
    eventId ? insert.bind(index++, *eventId) : insert.bind(index++);
    insert.bind(index++, now);
    insert.bind(index, now);
    insert.exec();
    Views(db, context.settings, viewer).song(id, answer);
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::okWritten(std::move(answer));
}

ApiAnswer createBullet(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  const Params params(call.request);
  const auto songId = params.id("songId");
  if (!songId) throw ApiError(codes::kInvalid, "缺少参数 songId");
  const std::string content = trimmed(params.requiredText("content", 200));
  // Content is trimmed before it is measured, so surrounding spaces never count toward the limit.
  if (utf16Length(content) > kMaxBulletUnits) throw ApiError(codes::kInvalid, "弹幕太长了，最多 29 个字");
  // Absent means 0, and negatives are refused.
  const int64_t timepoint = params.integer("timepoint", 0, INT64_MAX).value_or(0);
  const std::string id = randomHex(12);
  JsonWriter answer = ApiAnswer::resultWriter();
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    SQLite::Statement song(db,
                           "SELECT tunes.duration_ms FROM songs JOIN tunes ON tunes.id = songs.tune_id "
                           "WHERE songs.id = ?");
    song.bind(1, *songId);
    if (!song.executeStep()) return ApiError(codes::kNotFound, "歌曲不存在");
    // The bound is inclusive. For duration_ms 180000, a timepoint of 180000 passes and 180001 is
    // refused.
    if (timepoint > song.getColumn(0).getInt64()) return ApiError(codes::kInvalid, "弹幕时间超出了歌曲长度");
    // The window here is 60 seconds; the other limitReached calls in this file pass no window and
    // use its default. The limit is checked only after the song is known to exist.
    if (Refusal reached =
            limitReached(db, {"bullets", "owner_id", context.settings.limits.bulletsPerUserPerMinute, 60},
                         viewer.userId, "弹幕发得太快了，请稍后再试"))
      return reached;
    SQLite::Statement insert(db,
                             "INSERT INTO bullets (id, song_id, owner_id, content, timepoint, create_time) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, id);
    insert.bind(2, *songId);
    insert.bind(3, viewer.userId);
    insert.bind(4, content);
    insert.bind(5, timepoint);
    insert.bind(6, nowSeconds());
    insert.exec();
    Views(db, context.settings, viewer).bullet(id, answer);
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::okWritten(std::move(answer));
}

Handler vote(EndpointContext& context, bool voting) {
  // The lambda captures context by reference, so the context must outlive the router that holds
  // the handler.
  return [&context, voting](const Call& call) {
    const Viewer& viewer = call.requireUser();
    const std::string& songId = call.pathId("songId");
    const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
      SQLite::Statement song(db, "SELECT owner_id, name FROM songs WHERE id = ?");
      song.bind(1, songId);
      if (!song.executeStep()) return ApiError(codes::kNotFound, "歌曲不存在");
      // INSERT OR IGNORE leaves a repeated vote unchanged. exec then returns 0, so the song owner
      // is notified only for a vote that actually adds a row.
      SQLite::Statement change(db, voting ? "INSERT OR IGNORE INTO votes (song_id, user_id, create_time) "
                                            "VALUES (?, ?, ?)"
                                          : "DELETE FROM votes WHERE song_id = ? AND user_id = ?");
      change.bind(1, songId);
      change.bind(2, viewer.userId);
      if (voting) change.bind(3, nowSeconds());
      if (change.exec() > 0 && voting) {
        notify(db, song.getColumn(0).getString(), viewer.userId,
               nicknameOf(db, viewer.userId) + " 赞了你的歌曲《" + song.getColumn(1).getString() + "》",
               "/song/" + songId);
      }
      return std::nullopt;
    });
    if (refusal) return answerOf(*refusal);
    // Both vote and unvote answer the same shape. createTime is the current time, not a stored
    // vote time.
    return ApiAnswer::ok({{"_id", songId + viewer.userId}, {"createTime", nowSeconds()}});
  };
}

ApiAnswer report(EndpointContext& context, const Call& call) {
  const std::string& songId = call.pathId("songId");
  // This throws before any database work when an anonymous caller sends no usable device key.
  const std::string requester = requesterOf(call);
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    if (!rowExists(db, "songs", songId)) return ApiError(codes::kNotFound, "歌曲不存在");
    const AbuseLimits& limits = context.settings.limits;
    // Both limits must pass: one per requester, then one per source address.
    if (Refusal reached =
            limitReached(db, {"reports", "reporter", limits.reportsPerRequesterPerHour}, requester))
      return reached;
    if (Refusal reached = limitReached(db, {"reports", "source", limits.reportsPerAddressPerHour},
                                       call.request.sourceAddress))
      return reached;
    // A row rejected by a table constraint is dropped silently, and the caller still gets a
    // success answer.
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO reports (song_id, reporter, source, create_time) VALUES (?, ?, ?, ?)");
    insert.bind(1, songId);
    insert.bind(2, requester);
    insert.bind(3, call.request.sourceAddress);
    insert.bind(4, nowSeconds());
    insert.exec();
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::succeeded();
}

ApiAnswer includeTune(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const std::string tuneName = trimmed(params.requiredText("tuneName", 50));
  // The singer is optional and is stored as an empty string when absent.
  const std::string singerName = trimmed(params.text("singerName", 50).value_or(""));
  const std::string requester = requesterOf(call);
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    const AbuseLimits& limits = context.settings.limits;
    if (Refusal reached = limitReached(
            db, {"tune_requests", "requester", limits.tuneRequestsPerRequesterPerHour}, requester))
      return reached;
    if (Refusal reached = limitReached(db, {"tune_requests", "source", limits.tuneRequestsPerAddressPerHour},
                                       call.request.sourceAddress))
      return reached;
    SQLite::Statement insert(
        db,
        "INSERT INTO tune_requests (tune_name, singer_name, requester, source, create_time) "
        "VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, tuneName);
    insert.bind(2, singerName);
    insert.bind(3, requester);
    insert.bind(4, call.request.sourceAddress);
    insert.bind(5, nowSeconds());
    insert.exec();
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::succeeded();
}

}  // namespace

void addActivityEndpoints(Router& router, EndpointContext& context) {
  // Plain handler functions are wrapped with the context. vote already builds a Handler, so it is
  // added directly.
  const auto with = [&context](auto handler) { return withContext(context, handler); };
  router.add("POST", "device", with(saveDevice));
  router.add("POST", "song", with(createSong));
  router.add("POST", "bullet", with(createBullet));
  router.add("POST", "song/:songId/vote", vote(context, true));
  router.add("POST", "song/:songId/unvote", vote(context, false));
  router.add("POST", "song/:songId/report", with(report));
  router.add("POST", "common/include_tune", with(includeTune));
}

}  // namespace server
