#pragma once

#include <map>
#include <optional>
#include <string>

namespace server {

// Decodes "a=1&b=%E4%B8%AD" (a query or an url-encoded form body). Nothing
// when a pair has no "=", an escape is broken, a name repeats or a text is
// not UTF-8. "+" stands for a space, as in any form.
std::optional<std::map<std::string, std::string>> parseFormText(const std::string& text);

std::string lowerCase(std::string text);

}  // namespace server
