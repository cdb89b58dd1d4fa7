/*
 * Builds the page that a shared song link opens. songPage checks the id, reads the song's model as
 * JSON text through Views inside a database read, and parses it back. songBody turns its members
 * into HTML, and htmlDocument wraps that in the shared head and style. An unknown or malformed id
 * gets the 404 page from missingSong. Every text taken from the model passes through escapeHtml
 * before it enters the markup.
 */
#include "server/WebPages.h"

#include "model/QVLrcHelper.h"
#include "server/Connection.h"
#include "server/Endpoints.h"
#include "server/Params.h"
#include "server/Views.h"

namespace server {
namespace {

using nlohmann::json;

constexpr std::string_view kStyle = R"(
body { margin: 0; background: #1a1b1f; color: #f2f2f2;
  font-family: "Noto Sans CJK SC", "Noto Sans CJK", sans-serif; line-height: 1.6; }
main { max-width: 640px; margin: 0 auto; padding: 24px 20px 48px; }
h1 { font-size: 24px; margin: 16px 0 4px; }
h2 { font-size: 17px; margin: 24px 0 4px; }
.cover { display: block; width: 100%; aspect-ratio: 1; object-fit: cover; border-radius: 8px; }
.singer, .note { color: #aaaaaa; }
audio { width: 100%; margin: 16px 0; }
.lyrics { list-style: none; padding: 0; margin: 8px 0; font-size: 17px; }
.note { border-top: 1px solid #333333; padding-top: 16px; font-size: 14px; }
)";

// The member `name` of `object` when it is a text, else "".
std::string textOf(const json& object, const char* name) {
  // A missing member or a non-text member (number, null, object) gives "", so callers test for an
  // empty result rather than for presence.
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The member must be an object holding a text "url": "cover": {"url": "x"} gives "x", while
// "cover": "x" gives "".
std::string fileUrl(const json& song, const char* member) {
  const auto found = song.find(member);
  return found != song.end() && found->is_object() ? textOf(*found, "url") : std::string();
}

std::string lyricItems(const std::string& lrc) {
  std::string items;
  const auto lines = QVLrcHelper::parseLyric(QString::fromStdString(lrc));
  // When parseLyric gives no lines, the lyrics list is written empty rather than dropped. A line
  // without lyric text becomes an empty item.
  if (!lines) return items;
  for (const auto& line : *lines) {
    items += "<li>" + escapeHtml(line->lyric.value_or(QString()).toStdString()) + "</li>\n";
  }
  return items;
}

std::string songBody(const json& song) {
  const std::string name = escapeHtml(textOf(song, "name"));
  std::string body = "<main class=\"song\">\n";
  const std::string cover = fileUrl(song, "cover");
  // Without a cover URL no image is written. The alt text reuses the name, which is already
  // escaped.
  if (!cover.empty()) {
    body += "<img class=\"cover\" src=\"" + escapeHtml(cover) + "\" alt=\"" + name + "\">\n";
  }
  body += "<h1 class=\"name\">" + name + "</h1>\n";
  const auto singer = song.find("singer");
  if (singer != song.end() && singer->is_object()) {
    body += "<p class=\"singer\">演唱：" + escapeHtml(textOf(*singer, "name")) + "</p>\n";
  }
  const std::string audio = fileUrl(song, "audio");
  if (!audio.empty())
    body += "<audio controls preload=\"metadata\" src=\"" + escapeHtml(audio) + "\"></audio>\n";
  body += "<ol class=\"lyrics\">\n" + lyricItems(textOf(song, "lrc")) + "</ol>\n";
  body +=
      "<p class=\"note\">在 Tunora App 中打开这首歌，可以看弹幕、投票、关注作者，"
      "还能用同一首曲调写词，让虚拟歌手唱出你自己的歌。</p>\n</main>\n";
  return body;
}

WebPage missingSong() {
  return {404, htmlDocument("歌曲不存在 - Tunora",
                            "<main>\n<h1>歌曲不存在</h1>\n<p class=\"note\">这首歌可能已被删除，"
                            "或者链接不完整。</p>\n</main>\n")};
}

}  // namespace

// Replaces five characters and copies every other byte unchanged, so "a<b" becomes "a&lt;b". The
// reserve is only a lower bound, because each entity makes the text longer.
std::string escapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Only the title is escaped here; the body is inserted exactly as given.
std::string htmlDocument(std::string_view title, std::string_view body) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += escapeHtml(title);
  page += "</title>\n<style>";
  page += kStyle;
  page += "</style>\n</head>\n<body>\n";
  page += body;
  page += "</body>\n</html>\n";
  return page;
}

WebPage songPage(EndpointContext& context, const std::string& songId) {
  // A malformed id never reaches the database and gets the same 404 page as an id with no row.
  if (!isValidId(songId)) return missingSong();
  std::optional<std::string> written;
  // Views is built without a viewer, so the per-viewer fields stay unset on this public page. The
  // result is carried out of the read callback through the captured `written`.
  context.db.read([&](Connection& db) { written = Views(db, context.settings).text(&Views::song, songId); });
  if (!written) return missingSong();
  const json song = json::parse(*written);
  // The raw name is passed as the title because htmlDocument escapes the title itself; escaping it
  // here as well would show "&amp;" on the page.
  return {200, htmlDocument(textOf(song, "name") + " - Tunora", songBody(song))};
}

}  // namespace server
