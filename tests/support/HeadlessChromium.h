#pragma once

// A headless Chromium started for one test and driven through its DevTools
// protocol over a pipe (no port is opened). Each browser gets a fresh
// profile folder and is killed when the object goes.

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace tunora::test {

class HeadlessChromium {
 public:
  // The browser program found on PATH ("chromium"), or nullopt.
  static std::optional<std::string> program();

  // Starts the browser; check started() (and error()) before use.
  explicit HeadlessChromium(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  bool started() const { return pid_ > 0; }
  // What went wrong last, with the end of the browser's own log.
  std::string error() const;

  // Opens `url` in a new tab and waits for its load event; false on failure.
  bool open(const std::string& url);
  // Runs a DevTools command in the open tab: its result, or nullopt.
  std::optional<nlohmann::json> command(const std::string& method,
                                        nlohmann::json params = nlohmann::json::object());
  // Evaluates a JavaScript expression in the tab, waiting for a promise it
  // gives; the value (as JSON), or nullopt when it throws or rejects.
  std::optional<nlohmann::json> evaluate(const std::string& expression);
  // Family names of the fonts that drew the text inside the first element
  // matching `selector`.
  std::optional<std::vector<std::string>> fontsOf(const std::string& selector);
  // A PNG of the tab as it shows now.
  std::optional<std::string> screenshotPng();

 private:
  std::optional<nlohmann::json> send(const std::string& method, nlohmann::json params,
                                     const std::string& session);
  // The next message that satisfies `wanted`, keeping the others for later.
  template <typename Predicate>
  std::optional<nlohmann::json> await(Predicate wanted);
  bool readMore(std::chrono::steady_clock::time_point deadline);
  bool fail(std::string what);

  std::chrono::milliseconds timeout_;
  QTemporaryDir profile_;
  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  int nextId_ = 1;
  std::string buffer_;
  std::deque<nlohmann::json> pending_;
  std::string session_;
  std::string error_;
};

}  // namespace tunora::test
