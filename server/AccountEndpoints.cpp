/*
 * Serves the account endpoints: phone codes, sign-in, profile edits, follows, notifications and
 * upload tokens. A code request passes rate limits, then stores hashes of a random token and of
 * token plus code in vcodes. verifyCode matches the token and code, spends the code and stores a
 * verify token in verify_tokens; login consumes that token, finds or creates the user by full
 * number and starts a session. Writes go through writeOrRefuse, whose lambda returns a Refusal to
 * decline. addAccountEndpoints binds each handler to its route.
 */
#include "server/Connection.h"
#include "server/Endpoints.h"
#include "server/ListQuery.h"
#include "server/Notices.h"
#include "server/Params.h"
#include "server/RateLimits.h"
#include "server/Security.h"
#include "server/Views.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>

namespace server {
namespace {

using nlohmann::json;

// A number as the sign-in screen sends it: the national number and the
// calling code (mainland China when none is sent).
struct PhoneNumber {
  // Digits only, without "+", e.g. "86".
  std::string country;
  std::string national;

  // What accounts and codes are keyed by: "+86 13800000000".
  std::string key() const { return "+" + country + " " + national; }
};

PhoneNumber numberOf(const Params& params) {
  const std::string mobile = params.requiredText("mobile", 20);
  // The calling code must be 1..99999; when it is missing, 86 is used.
  const auto country = params.integer("code", 1, 99999).value_or(86);
  static const std::regex mainland("1[0-9]{10}");
  static const std::regex other("[0-9]{1,20}");
  // regex_match needs the whole text to match. With code 86, "13800000000" passes; with code 44,
  // any 1 to 20 digits pass, e.g. key "+44 7700900123".
  if (!std::regex_match(mobile, country == 86 ? mainland : other)) {
    throw ApiError(codes::kInvalid, "请输入正确的手机号");
  }
  return {std::to_string(country), mobile};
}

std::string deviceKeyOf(const Call& call) {
  const std::string& deviceKey = call.caller.deviceKey;
  // The caller's device key must be 1 to 64 characters long.
  if (deviceKey.empty() || deviceKey.size() > 64) throw ApiError(codes::kInvalid, "缺少设备标识");
  return deviceKey;
}

constexpr const char* kCodesTooOften = "验证码发送过于频繁";
constexpr const char* kTooManyNumbers = "这台设备获取验证码的号码过多";
// One hour, shared by all three hourly limits.
constexpr double kCodeLimitWindow = 3600;

// "42 秒" under two minutes, else whole minutes, rounded up.
std::string waitText(int64_t seconds) {
  if (seconds < 120) return std::to_string(seconds) + " 秒";
  // 119 → "119 秒"; 120 → 179 / 60 = 2 minutes; 121 → 180 / 60 = 3 minutes.
  return std::to_string((seconds + 59) / 60) + " 分钟";
}

// Refused for `wait` seconds: the message says how long, and the result
// carries the seconds for the client's countdown.
ApiError tooSoon(const char* why, double wait) {
  // Rounds up with at least 1 second: a wait of 0.2 shows 1, and 59.01 shows 60.
  const auto seconds = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(wait)));
  return ApiError(codes::kTooMany, std::string(why) + "，请 " + waitText(seconds) + "后再试",
                  {{"seconds", seconds}});
}

// Seconds until the device may ask for a number it has not asked for within
// the window: a number it already asked for is always let through to the
// number's own limits.
std::optional<double> secondsUntilNewNumber(Connection& db, const std::string& deviceKey,
                                            const std::string& numberKey, int numbersPerWindow) {
  const double since = nowSeconds() - kCodeLimitWindow;
  SQLite::Statement known(db, "SELECT 1 FROM vcodes WHERE device_key = ? AND number = ? AND create_time > ?");
  known.bind(1, deviceKey);
  known.bind(2, numberKey);
  known.bind(3, since);
  // Any code this device asked for this number within the hour lets the request through here.
  if (known.executeStep()) return std::nullopt;
  // A limit of zero or less refuses every new number for a full window.
  if (numbersPerWindow <= 0) return kCodeLimitWindow;
  // Each number's last code in the window, newest first: the number in the
  // last allowed place must leave the window before a new one comes in.
  SQLite::Statement numbers(
      db,
      "SELECT MAX(create_time) AS last FROM vcodes WHERE device_key = ? AND create_time > ? "
      "GROUP BY number ORDER BY last DESC LIMIT 1 OFFSET ?");
  numbers.bind(1, deviceKey);
  numbers.bind(2, since);
  // OFFSET N−1 picks the N-th newest distinct number. With a limit of 3, now 1000 and numbers last
  // asked at 100, 200 and 300, it picks 100 and the wait is 100 + 3600 − 1000 = 2700. With only
  // two numbers there is no row, so the request is allowed.
  numbers.bind(3, numbersPerWindow - 1);
  if (!numbers.executeStep()) return std::nullopt;
  return numbers.getColumn(0).getDouble() + kCodeLimitWindow - nowSeconds();
}

// Why a code for `number` may not go out now, with the wait.
Refusal codeRefusal(Connection& db, const ServiceSettings& settings, const std::string& numberKey,
                    const std::string& deviceKey, const std::string& source) {
  const AbuseLimits& limits = settings.limits;
  SQLite::Statement last(db, "SELECT MAX(create_time) FROM vcodes WHERE number = ?");
  last.bind(1, numberKey);
  last.executeStep();
  // With no earlier code for the number, MAX gives NULL and the resend gap is skipped.
  if (!last.getColumn(0).isNull()) {
    // The last code at 1000, a 60-second gap and now 1030 give a wait of 30, shown as "30 秒".
    const double wait = last.getColumn(0).getDouble() + settings.vcodeResendSeconds - nowSeconds();
    if (wait > 0) return tooSoon(kCodesTooOften, wait);
  }
  // The checks run in this order and the first refusal wins: resend gap, codes per number, numbers
  // per device, then codes per source address.
  if (auto wait = secondsUntilRoom(db, {"vcodes", "number", limits.codesPerNumberPerHour, kCodeLimitWindow},
                                   numberKey))
    return tooSoon(kCodesTooOften, *wait);
  if (auto wait = secondsUntilNewNumber(db, deviceKey, numberKey, limits.numbersPerDevicePerHour))
    return tooSoon(kTooManyNumbers, *wait);
  if (auto wait =
          secondsUntilRoom(db, {"vcodes", "source", limits.codesPerAddressPerHour, kCodeLimitWindow}, source))
    return tooSoon(kCodesTooOften, *wait);
  return std::nullopt;
}

ApiAnswer requestCode(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const PhoneNumber number = numberOf(params);
  const std::string deviceKey = deviceKeyOf(call);
  params.integer("time", 0, 1000);
  const ServiceSettings& settings = context.settings;
  // Drawn before the write. Only the token's hash and the hash of token plus code are stored, so
  // the code can later be checked without being kept.
  const std::string code = randomDigits(6);
  const std::string token = randomHex(16);
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    if (Refusal refused = codeRefusal(db, settings, number.key(), deviceKey, call.request.sourceAddress))
      return refused;
    const double now = nowSeconds();
    SQLite::Statement insert(db,
                             "INSERT INTO vcodes (token, number, device_key, source, code_hash, expire, "
                             "attempts, create_time) VALUES (?, ?, ?, ?, ?, ?, 0, ?)");
    insert.bind(1, sha256Hex(token));
    insert.bind(2, number.key());
    insert.bind(3, deviceKey);
    insert.bind(4, call.request.sourceAddress);
    insert.bind(5, sha256Hex(token + code));
    // Expiry is stored as absolute seconds.
    insert.bind(6, now + settings.vcodeLifetime);
    insert.bind(7, now);
    insert.exec();
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  // The code goes to the log (or the given sink) only, never into an answer.
  if (settings.deliverCode) {
    settings.deliverCode(number.key(), code);
  } else {
    std::fprintf(stderr, "tunora-server: SMS code for %s: %s\n", number.key().c_str(), code.c_str());
  }
  // The client gets the resend gap for its countdown and the plain token it must send to
  // verifyCode.
  return ApiAnswer::ok({{"seconds", static_cast<int64_t>(settings.vcodeResendSeconds)}, {"token", token}});
}

ApiAnswer verifyCode(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const PhoneNumber number = numberOf(params);
  const std::string vcode = params.requiredText("vcode", 6);
  const auto token = params.text("token", 64);
  if (!token) throw ApiError(codes::kInvalid, "请先获取验证码");
  const std::string verifyToken = randomHex(16);
  // A wrong code is counted against the code even though it is refused.
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    const double now = nowSeconds();
    SQLite::Statement row(db, "SELECT number, code_hash, expire, attempts FROM vcodes WHERE token = ?");
    row.bind(1, sha256Hex(*token));
    // A missing token and a token issued for another number get the same message.
    if (!row.executeStep() || row.getColumn(0).getString() != number.key()) {
      return ApiError(codes::kInvalid, "验证码错误");
    }
    if (row.getColumn(2).getDouble() < now) return ApiError(codes::kInvalid, "验证码已过期，请重新获取");
    // Attempts are checked before the code, so after vcodeMaxAttempts wrong tries even the right
    // code is refused.
    if (row.getColumn(3).getInt() >= context.settings.vcodeMaxAttempts) {
      return ApiError(codes::kTooMany, "尝试次数过多，请重新获取验证码");
    }
    if (!constantTimeEquals(row.getColumn(1).getString(), sha256Hex(*token + vcode))) {
      SQLite::Statement attempt(db, "UPDATE vcodes SET attempts = attempts + 1 WHERE token = ?");
      attempt.bind(1, sha256Hex(*token));
      attempt.exec();
      return ApiError(codes::kInvalid, "验证码错误");
    }
    // A used code ends at once but stays on record for the resend limits.
    SQLite::Statement used(db, "UPDATE vcodes SET expire = 0 WHERE token = ?");
    used.bind(1, sha256Hex(*token));
    used.exec();
    SQLite::Statement insert(db, "INSERT INTO verify_tokens (token, number, expire) VALUES (?, ?, ?)");
    insert.bind(1, sha256Hex(verifyToken));
    insert.bind(2, number.key());
    insert.bind(3, now + context.settings.verifyTokenLifetime);
    insert.exec();
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::ok({{"token", verifyToken}});
}

// The sign-in carries no calling code: the account is the one of the whole
// number the code was checked for, whose national part must be the one sent.
ApiAnswer login(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const std::string mobile = params.requiredText("mobile", 20);
  const std::string token = params.requiredText("token", 64);
  const std::string deviceKey = deviceKeyOf(call);
  json answer;
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    const double now = nowSeconds();
    SQLite::Statement row(db, "SELECT number, expire FROM verify_tokens WHERE token = ?");
    row.bind(1, sha256Hex(token));
    const bool found = row.executeStep();
    const std::string number = found ? row.getColumn(0).getString() : std::string();
    const std::string suffix = " " + mobile;
    // The stored "+86 13800000000" ends with " 13800000000". Requiring it to be strictly longer
    // than the suffix means the sent text can never be the whole stored number.
    const bool sameNumber = number.size() > suffix.size() &&
                            number.compare(number.size() - suffix.size(), suffix.size(), suffix) == 0;
    // Short-circuiting means the expiry column is read only when a row was found.
    if (!found || !sameNumber || row.getColumn(1).getDouble() < now) {
      return ApiError(codes::kUnauthorized, "验证已失效，请重新获取验证码");
    }
    // Deleted before the user lookup, so a verify token signs in once.
    SQLite::Statement used(db, "DELETE FROM verify_tokens WHERE token = ?");
    used.bind(1, sha256Hex(token));
    used.exec();

    std::string userId;
    // Users are found by the full number key, calling code included.
    SQLite::Statement existing(db, "SELECT id FROM users WHERE mobile = ?");
    existing.bind(1, number);
    if (existing.executeStep()) {
      userId = existing.getColumn(0).getString();
    } else {
      userId = randomHex(12);
      // A new account starts with is_new = 1 until editUser finds the profile complete.
      SQLite::Statement insert(
          db, "INSERT INTO users (id, mobile, is_new, create_time, update_time) VALUES (?, ?, 1, ?, ?)");
      insert.bind(1, userId);
      insert.bind(2, number);
      insert.bind(3, now);
      insert.bind(4, now);
      insert.exec();
    }
    const auto session = context.authenticator.startSession(db, userId, deviceKey);
    json user = json::parse(Views(db, context.settings, Viewer{userId, session.expire}).selfText());
    user["token"] = session.token;
    // isNew is copied from the rendered profile, after the session token has been added to it.
    answer = {{"isNew", user["isNew"]}, {"user", std::move(user)}};
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::ok(std::move(answer));
}

// Accepts ASCII letters and digits, the kana block, Hangul Jamo, compatibility Jamo and syllables,
// and CJK ideographs up to 0x9FBF. Spaces and punctuation are refused.
bool isNicknameCharacter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= 0x3040 && c <= 0x30FF) ||  // kana
         (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul
         (c >= 0x4E00 && c <= 0x9FBF);    // CJK
}

// The requester's own profile only: the id in the path must be theirs.
ApiAnswer editUser(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  if (call.pathId("userId") != viewer.userId) throw ApiError(codes::kForbidden, "只能修改自己的资料");
  const Params params(call.request);
  const auto nickname = params.text("nickname", 16);
  if (nickname) {
    const auto characters = decodeUtf8(*nickname);
    // An empty nickname passes this check, because all_of over no characters is true; it is then
    // stored, but it keeps the profile incomplete.
    if (!characters || !std::all_of(characters->begin(), characters->end(), isNicknameCharacter)) {
      throw ApiError(codes::kInvalid, "昵称只能包含中英文、日韩文字和数字");
    }
  }
  const auto intro = params.text("intro", 200);
  const auto gender = params.integer("gender", 1, 2);
  const auto avatar = params.text("avatarPath", 256);
  JsonWriter answer = ApiAnswer::resultWriter();
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    if (avatar) {
      const auto file = findFile(db, *avatar);
      // The avatar must be a file in the picture bucket uploaded by this user.
      if (!file || file->bucket != context.settings.pictureBucket || file->uploader != viewer.userId) {
        return ApiError(codes::kInvalid, "头像图片不存在");
      }
    }
    SQLite::Statement update(
        db,
        "UPDATE users SET nickname = COALESCE(?, nickname), intro = COALESCE(?, intro), "
        "gender = COALESCE(?, gender), avatar_key = COALESCE(?, avatar_key), update_time = ? "
        "WHERE id = ?");
    int index = 1;
    // Placeholders are bound in statement order, and an absent value is bound as NULL so COALESCE
    // keeps the current column.
    for (const auto& text : {nickname, intro}) text ? update.bind(index++, *text) : update.bind(index++);
    gender ? update.bind(index++, *gender) : update.bind(index++);
    avatar ? update.bind(index++, *avatar) : update.bind(index++);
    update.bind(index++, nowSeconds());
    update.bind(index, viewer.userId);
    update.exec();
    // The profile is complete once it has a picture, a nickname and a gender.
    SQLite::Statement complete(db,
                               "UPDATE users SET is_new = 0 WHERE id = ? AND avatar_key IS NOT NULL AND "
                               "nickname IS NOT NULL AND nickname <> '' AND gender IN (1, 2)");
    complete.bind(1, viewer.userId);
    complete.exec();
    Views(db, context.settings, viewer).self(answer);
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::okWritten(std::move(answer));
}

Handler follow(EndpointContext& context, bool following) {
  // Captures context by reference, so the context must outlive the router's handlers.
  return [&context, following](const Call& call) {
    const Viewer& viewer = call.requireUser();
    const std::string& target = call.pathId("userId");
    if (target == viewer.userId) throw ApiError(codes::kInvalid, "不能关注自己");
    const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
      if (!rowExists(db, "users", target)) return ApiError(codes::kNotFound, "用户不存在");
      SQLite::Statement change(db, following
                                       ? "INSERT OR IGNORE INTO follows (follower_id, followee_id, "
                                         "create_time) VALUES (?, ?, ?)"
                                       : "DELETE FROM follows WHERE follower_id = ? AND followee_id = ?");
      change.bind(1, viewer.userId);
      change.bind(2, target);
      if (following) change.bind(3, nowSeconds());
      // exec() returns the rows changed. INSERT OR IGNORE changes none for an existing follow, so
      // a notice goes out only for a new follow; unfollowing someone not followed still succeeds.
      if (change.exec() > 0 && following) {
        notify(db, target, viewer.userId, nicknameOf(db, viewer.userId) + " 关注了你",
               "/user/" + viewer.userId);
      }
      return std::nullopt;
    });
    if (refusal) return answerOf(*refusal);
    return ApiAnswer::succeeded();
  };
}

ApiAnswer notifications(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  const Params params(call.request);
  // Only the viewer's notifications are listed; ListQuery and Params handle ordering and paging.
  ListQuery query("SELECT id FROM notifications");
  query.where("receiver_id = ?", viewer.userId)
      .orderBy(params.text("orderBy", 40), kNewestFirst, "create_time DESC, id");
  const Paging paging = params.paging(kPageSize, kMaxPageSize);
  JsonWriter out = ApiAnswer::resultWriter();
  context.db.read([&](Connection& db) {
    auto statement = query.prepare(db, paging);
    Views(db, context.settings, viewer).list(*statement, &Views::notification, out);
  });
  return ApiAnswer::okWritten(std::move(out));
}

ApiAnswer readNotification(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  const std::string& id = call.pathId("notificationId");
  JsonWriter answer = ApiAnswer::resultWriter();
  const Refusal refusal = writeOrRefuse(context.db, [&](Connection& db) -> Refusal {
    SQLite::Statement row(db, "SELECT receiver_id FROM notifications WHERE id = ?");
    row.bind(1, id);
    if (!row.executeStep()) return ApiError(codes::kNotFound, "通知不存在");
    // A missing notification and another user's notification give different errors.
    if (row.getColumn(0).getString() != viewer.userId)
      return ApiError(codes::kForbidden, "不能操作别人的通知");
    SQLite::Statement read(db, "UPDATE notifications SET has_read = 1 WHERE id = ?");
    read.bind(1, id);
    read.exec();
    Views(db, context.settings, viewer).notification(id, answer);
    return std::nullopt;
  });
  if (refusal) return answerOf(*refusal);
  return ApiAnswer::okWritten(std::move(answer));
}

ApiAnswer readAllNotifications(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  // Marks all of the viewer's notifications; no refusal is possible here.
  context.db.write([&](Connection& db) {
    SQLite::Statement read(db, "UPDATE notifications SET has_read = 1 WHERE receiver_id = ?");
    read.bind(1, viewer.userId);
    read.exec();
  });
  return ApiAnswer::succeeded();
}

// A token for one bucket, good for a while; the upload host checks it.
ApiAnswer uploadToken(EndpointContext& context, const Call& call) {
  const Viewer& viewer = call.requireUser();
  const std::string bucket = Params(call.request).requiredText("bucket", 64);
  // Only the two configured buckets are accepted.
  if (bucket != context.settings.pictureBucket && bucket != context.settings.mediaBucket) {
    throw ApiError(codes::kInvalid, "存储空间不存在");
  }
  const std::string token = randomHex(16);
  context.db.write([&](Connection& db) {
    SQLite::Statement insert(
        db, "INSERT INTO upload_tokens (token_hash, user_id, bucket, expire) VALUES (?, ?, ?, ?)");
    // Only the hash is stored; the plain token is returned to the caller.
    insert.bind(1, sha256Hex(token));
    insert.bind(2, viewer.userId);
    insert.bind(3, bucket);
    insert.bind(4, nowSeconds() + context.settings.uploadTokenLifetime);
    insert.exec();
  });
  return ApiAnswer::ok(token);
}

}  // namespace

void addAccountEndpoints(Router& router, EndpointContext& context) {
  // Binds context into each plain handler. follow builds its own handler with the direction flag,
  // and the ":userId" and ":notificationId" segments are the names the handlers read through
  // pathId.
  const auto with = [&context](auto handler) { return withContext(context, handler); };
  router.add("POST", "common/vcode", with(requestCode));
  router.add("POST", "common/verify_vcode", with(verifyCode));
  router.add("POST", "user/login", with(login));
  router.add("PUT", "user/:userId", with(editUser));
  router.add("POST", "user/:userId/follow", follow(context, true));
  router.add("POST", "user/:userId/unfollow", follow(context, false));
  router.add("GET", "notification", with(notifications));
  router.add("POST", "notification/read_all", with(readAllNotifications));
  router.add("POST", "notification/:notificationId/read", with(readNotification));
  router.add("GET", "common/upload_token", with(uploadToken));
}

}  // namespace server
