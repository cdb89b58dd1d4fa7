/*
 * Registers the public read routes and their handlers. Each list handler reads parameters through
 * Params and builds a ListQuery of ids with filters and an order. It runs the query on a pooled
 * read connection and has Views write each model into the JSON answer. Single-model handlers write
 * one model or throw a not-found ApiError. Routes added with addCached make their answers without
 * a viewer. The song page and the user routes pass the caller's viewer, so their marks are the
 * caller's own.
 */
#include "server/Connection.h"
#include "server/Endpoints.h"
#include "server/ListQuery.h"
#include "server/Params.h"
#include "server/PlayCounter.h"
#include "server/Views.h"

namespace server {
namespace {

using nlohmann::json;

// Bullets are read in 30-second blocks of the song's timeline, so block 2 holds timepoints from
// 60000 up to 89999.
constexpr int64_t kBulletBlockMs = 30'000;
// This is both the default and the largest page size for a bullet block.
constexpr int64_t kMaxBullets = 500;
constexpr size_t kMaxKeyword = 60;
constexpr int64_t kMaxCount = 1'000'000;

// Each entry maps an order a client may ask for to its SQL. Each one ends with the unique id so
// the order is total, and each matches one of the song indexes in the schema.
const std::map<std::string, std::string> kSongOrders = {
    {"recommendValue DESC", "recommend_value DESC, create_time DESC, id"},
    {"createTime DESC", "create_time DESC, id"},
    {"playCount DESC", "play_count DESC, create_time DESC, id"},
};
const std::map<std::string, std::string> kTuneOrders = {
    {"hot DESC", "hot DESC, create_time DESC, id"},
    {"createTime DESC", "create_time DESC, id"},
};

// Always throws. Its ApiAnswer return type only lets it stand as the other branch of a conditional
// beside okWritten.
ApiAnswer notFound(const char* what) { throw ApiError(codes::kNotFound, std::string(what) + "不存在"); }

// One model by the id in the path, or 404.
Handler modelById(EndpointContext& context, const char* param, const char* what, Views::Model model) {
  // The context is captured by reference, so it must outlive the router. The model is called on a
  // Views made without a viewer, as the cached routes that use this need.
  return [&context, param, what, model](const Call& call) {
    const std::string& id = call.pathId(param);
    JsonWriter out = ApiAnswer::resultWriter();
    bool found = false;
    context.db.read([&](Connection& db) { found = (Views(db, context.settings).*model)(id, out); });
    return found ? ApiAnswer::okWritten(std::move(out)) : notFound(what);
  };
}

// Lists that are cached for everyone are made without a viewer, so they carry
// no one's own marks.
ApiAnswer listOf(EndpointContext& context, const std::optional<Viewer>& viewer, const ListQuery& query,
                 const Paging& paging, Views::Model model) {
  JsonWriter out = ApiAnswer::resultWriter();
  context.db.read([&](Connection& db) {
    auto statement = query.prepare(db, paging);
    Views(db, context.settings, viewer).list(*statement, model, out);
  });
  return ApiAnswer::okWritten(std::move(out));
}

// The "keyword" search on names, when one was sent.
void addNameSearch(ListQuery& query, const Params& params) {
  if (const auto keyword = params.text("keyword", kMaxKeyword)) {
    query.where("name LIKE ? ESCAPE '\\'", containsPattern(*keyword));
  }
}

ApiAnswer config(EndpointContext& context, const Call& call) {
  const auto key = Params(call.request).text("key", 64);
  json value = json::array();
  if (key) {
    context.db.read([&](Connection& db) {
      SQLite::Statement row(db, "SELECT value FROM config WHERE key = ?");
      row.bind(1, *key);
      // With no key, or no such row, the answer stays an empty array. The stored value is JSON
      // text and is parsed as is.
      if (row.executeStep()) value = json::parse(row.getColumn(0).getString());
    });
  }
  // Pictures are stored as keys: their address depends on where the files
  // are served.
  for (json& entry : value) {
    if (entry.is_object() && entry.contains("imageKey")) {
      // The address is fileBaseUrl and the key joined with nothing between them.
      entry["imageUrl"] = context.settings.fileBaseUrl + entry["imageKey"].get<std::string>();
      entry.erase("imageKey");
    }
  }
  return ApiAnswer::ok(std::move(value));
}

ApiAnswer tunes(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  ListQuery query("SELECT id FROM tunes");
  if (const auto keyword = params.text("keyword", kMaxKeyword)) {
    // The one pattern fills both placeholders, so a keyword matches either the tune's name or its
    // original singer.
    query.whereEach("(name LIKE ? ESCAPE '\\' OR original_singer LIKE ? ESCAPE '\\')",
                    containsPattern(*keyword));
  }
  // Difficulty runs from 0 to 5, and 0 means no filter.
  if (const auto difficulty = params.integer("difficulty", 0, 5); difficulty && *difficulty > 0) {
    query.where("difficulty = ?", *difficulty);
  }
  // The client's orderBy is looked up in kTuneOrders. The last argument is the order used when
  // none is sent.
  query.orderBy(params.text("orderBy", 40), kTuneOrders, "hot DESC, create_time DESC, id");
  return listOf(context, std::nullopt, query, params.paging(kPageSize, kMaxPageSize), &Views::tune);
}

ApiAnswer singers(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  ListQuery query("SELECT id FROM singers");
  addNameSearch(query, params);
  params.integer("type", 0, kMaxCount);
  // By default, singers come in their set position, then by id.
  query.orderBy(params.text("orderBy", 40), kNewestFirst, "position, id");
  return listOf(context, std::nullopt, query, params.paging(kPageSize, kMaxPageSize), &Views::singer);
}

ApiAnswer songs(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  ListQuery query("SELECT id FROM songs");
  const std::pair<const char*, const char*> filters[] = {{"tuneId", "tune_id = ?"},
                                                         {"singerId", "singer_id = ?"},
                                                         {"ownerId", "owner_id = ?"},
                                                         {"eventId", "event_id = ?"}};
  // Each id that was sent adds its own condition to the query.
  for (const auto& [name, condition] : filters) {
    if (const auto id = params.id(name)) query.where(condition, *id);
  }
  if (const auto tag = params.text("tagName", 40)) {
    // song_tags is keyed by tag first, so this finds a tag's songs through its key.
    query.where("id IN (SELECT song_id FROM song_tags WHERE tag = ?)", *tag);
  }
  addNameSearch(query, params);
  params.integer("status", 0, kMaxCount);
  query.orderBy(params.text("orderBy", 40), kSongOrders, "create_time DESC, id");
  return listOf(context, std::nullopt, query, params.paging(kPageSize, kMaxPageSize), &Views::song);
}

ApiAnswer bullets(EndpointContext& context, const Call& call) {
  const Params params(call.request);
  const auto songId = params.id("songId");
  if (!songId) throw ApiError(codes::kInvalid, "缺少参数 songId");
  // A missing block reads as 0, the song's first 30 seconds. Blocks stop at 1000000, so the
  // timepoint bounds stay far inside int64.
  const int64_t block = params.integer("block", 0, kMaxCount).value_or(0);
  ListQuery query("SELECT id FROM bullets");
  query.where("song_id = ?", *songId)
      .where("timepoint >= ?", block * kBulletBlockMs)
      .where("timepoint < ?", (block + 1) * kBulletBlockMs)
      .orderBy(std::nullopt, {}, "timepoint, id");
  return listOf(context, std::nullopt, query, params.paging(kMaxBullets, kMaxBullets), &Views::bullet);
}

// Every read of a song page is a play to count.
void notePlay(EndpointContext& context, const Call& call) {
  // The play is noted with the song id, the caller's device key, the request's source address and
  // the time in seconds.
  context.plays.note(
      {call.pathId("songId"), call.caller.deviceKey, call.request.sourceAddress, nowSeconds()});
}

// A song page, with the requester's vote and follow marks.
ApiAnswer song(EndpointContext& context, const Call& call) {
  const std::string& id = call.pathId("songId");
  JsonWriter out = ApiAnswer::resultWriter();
  bool found = false;
  context.db.read(
      [&](Connection& db) { found = Views(db, context.settings, call.caller.viewer).song(id, out); });
  return found ? ApiAnswer::okWritten(std::move(out)) : notFound("歌曲");
}

ApiAnswer user(EndpointContext& context, const Call& call) {
  const std::string& id = call.pathId("userId");
  JsonWriter out = ApiAnswer::resultWriter();
  // Starts true because a caller reading its own profile gets self(), which has no not-found case
  // here.
  bool found = true;
  context.db.read([&](Connection& db) {
    const Views views(db, context.settings, call.caller.viewer);
    if (call.caller.viewer && call.caller.viewer->userId == id) {
      views.self(out);
    } else {
      found = views.user(id, out);
    }
  });
  return found ? ApiAnswer::okWritten(std::move(out)) : notFound("用户");
}

// The users `userId` follows (followee) or who follow `userId` (follower).
Handler followList(EndpointContext& context, bool followees) {
  return [&context, followees](const Call& call) {
    const std::string& id = call.pathId("userId");
    const Params params(call.request);
    bool exists = false;
    context.db.read([&](Connection& db) {
      SQLite::Statement row(db, "SELECT 1 FROM users WHERE id = ?");
      row.bind(1, id);
      // Checked first so that an unknown user gets 404 instead of an empty list.
      exists = row.executeStep();
    });
    // notFound() throws, so the list below only runs for a user who exists.
    if (!exists) notFound("用户");
    // Naming the other side's column id keeps the row shape of the other id lists.
    ListQuery query(followees ? "SELECT followee_id AS id, create_time FROM follows"
                              : "SELECT follower_id AS id, create_time FROM follows");
    query.where(followees ? "follower_id = ?" : "followee_id = ?", id)
        .orderBy(params.text("orderBy", 40), kNewestFirst, "create_time DESC, id");
    // These routes are not cached, so the caller's viewer goes in and each listed user carries
    // that caller's marks.
    return listOf(context, call.caller.viewer, query, params.paging(kPageSize, kMaxPageSize), &Views::user);
  };
}

}  // namespace

void addContentEndpoints(Router& router, EndpointContext& context) {
  const auto with = [&context](auto handler) { return withContext(context, handler); };
  // Each name list gives the query parameters that the route's handler reads.
  router.addCached("common/config", with(config), {"key"});
  router.addCached("tune", with(tunes), {"keyword", "difficulty", "orderBy", "limit", "page"});
  router.addCached("singer", with(singers), {"keyword", "type", "orderBy", "limit", "page"});
  router.addCached("song", with(songs),
                   {"tuneId", "singerId", "ownerId", "eventId", "tagName", "keyword", "status", "orderBy",
                    "limit", "page"});
  router.addCached("bullet", with(bullets), {"songId", "block", "limit", "page"});
  // Unlike the other cached routes, the song page goes through addCachedForAnonymous, with
  // notePlay as its extra callback.
  router.addCachedForAnonymous("song/:songId", with(song),
                               [&context](const Call& call) { notePlay(context, call); });
  router.addCached("tune/:tuneId", modelById(context, "tuneId", "曲调", &Views::tune));
  router.addCached("singer/:singerId", modelById(context, "singerId", "歌手", &Views::singer));
  router.addCached("event/:eventId", modelById(context, "eventId", "活动", &Views::event));
  // The user routes are added uncached because their answers depend on who asks.
  router.add("GET", "user/:userId", with(user));
  router.add("GET", "user/:userId/followee", followList(context, true));
  router.add("GET", "user/:userId/follower", followList(context, false));
}

}  // namespace server
