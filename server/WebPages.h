#pragma once

#include <string>
#include <string_view>

namespace server {

struct EndpointContext;

// One HTML page of the web site, as the HTTP front end sends it.
struct WebPage {
  int status = 200;
  std::string html;
};

// The page a shared song link opens: title, singer, cover, the lyric lines
// and a player for the song. An unknown or malformed id gives a 404 page.
// Viewing it counts no play: plays are counted where the app plays.
WebPage songPage(EndpointContext& context, const std::string& songId);

// The user agreement that the sign-in screen links to.
WebPage agreementPage();

// `text` with every character that means something in HTML (in text or in a
// quoted attribute) written as an entity.
std::string escapeHtml(std::string_view text);

// A whole page: the shared head and style around `body`, which must
// already be escaped.
std::string htmlDocument(std::string_view title, std::string_view body);

}  // namespace server
