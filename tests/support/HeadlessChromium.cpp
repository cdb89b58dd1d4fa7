/*
 * Starts a headless Chromium in its own process group, with the DevTools protocol on descriptors 3
 * and 4, and exchanges NUL-terminated JSON messages over two pipes. send numbers each command,
 * writes it whole and lets await pick the answer with that id out of the stream, parking every
 * other message in pending_ for a later await; readMore fills buffer_ within a deadline. open
 * creates and attaches a tab and stores its session, which command, evaluate, fontsOf and
 * screenshotPng then use. Each failure records its cause through fail, and error() reports that
 * cause with the end of the browser's log.
 */
#include "HeadlessChromium.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Passed to posix_spawn so the browser inherits this process's environment.
extern char** environ;

namespace tunora::test {
namespace {

using nlohmann::json;

// The protocol pipe's ends in the browser: it reads commands from 3 and
// writes answers and events to 4, each message ending in a NUL byte.
constexpr int kBrowserReads = 3;
constexpr int kBrowserWrites = 4;

// A pipe end moved above the descriptors the child is given, so that moving
// it to 3 or 4 there never meets itself.
int highDescriptor(int fd) {
  // F_DUPFD_CLOEXEC takes the lowest free descriptor at or above 10 and marks it close-on-exec, so
  // none of the parent's copies reach the child except the ones dup2 places on 3 and 4, which do
  // not carry the flag.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

}  // namespace

std::optional<std::string> HeadlessChromium::program() {
  const QString found = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (found.isEmpty()) return std::nullopt;
  return found.toStdString();
}

HeadlessChromium::HeadlessChromium(std::chrono::milliseconds timeout) : timeout_(timeout) {
  // A browser that dies mid-test must fail the test, not end it with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const auto browser = program();
  if (!browser) {
    fail("chromium is not installed");
    return;
  }
  // The parent writes commands[1] and reads answers[0]; the browser reads commands[0] and writes
  // answers[1].
  int commands[2], answers[2];
  if (pipe(commands) != 0 || pipe(answers) != 0) {
    fail("cannot make the protocol pipes");
    return;
  }
  for (int* end : {&commands[0], &commands[1], &answers[0], &answers[1]}) *end = highDescriptor(*end);
  toBrowser_ = commands[1];
  fromBrowser_ = answers[0];

  // Both stdout and stderr are appended to one log file in the temporary folder; error() reads its
  // end.
  const std::string log = profile_.filePath(QStringLiteral("browser.log")).toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, commands[0], kBrowserReads);
  posix_spawn_file_actions_adddup2(&actions, answers[1], kBrowserWrites);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Runs as root in CI, where the sandbox cannot start; nothing but loopback
  // pages are opened.
  std::vector<std::string> arguments = {*browser,
                                        "--headless",
                                        "--no-sandbox",
                                        "--disable-gpu",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--no-first-run",
                                        "--mute-audio",
                                        "--autoplay-policy=no-user-gesture-required",
                                        "--remote-debugging-pipe",
                                        "--user-data-dir=" + profile_.filePath("profile").toStdString(),
                                        "about:blank"};
  // argv points into the strings in `arguments`, which must outlive the posix_spawn call.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Its own process group, so that its helper processes end with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group id 0 makes the child's pid its group id, so kill(-pid_) in the destructor also reaches
  // its helpers.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned = posix_spawn(&pid_, browser->c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the browser's ends, so a read on fromBrowser_ sees end-of-file once the
  // browser side closes its copy.
  close(commands[0]);
  close(answers[1]);
  if (spawned != 0) {
    // With pid_ at -1, started() is false and send refuses every command.
    pid_ = -1;
    fail("cannot start " + *browser);
  }
}

HeadlessChromium::~HeadlessChromium() {
  if (pid_ > 0) {
    // Asked to close, the browser ends its helpers and closes the pipe; those
    // still there after a while are killed with their group.
    const std::string request = json{{"id", nextId_++}, {"method", "Browser.close"}}.dump() + '\0';
    if (write(toBrowser_, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (readMore(deadline)) buffer_.clear();
    }
    // The whole group is killed even after a clean close, catching any helper still running.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
}

std::string HeadlessChromium::error() const {
  QFile log(profile_.filePath(QStringLiteral("browser.log")));
  std::string tail;
  // Only the last 2000 bytes of the log are kept.
  if (log.open(QIODevice::ReadOnly)) tail = log.readAll().right(2000).toStdString();
  return error_ + "\n--- end of the browser's log ---\n" + tail;
}

// Returns false so callers can write `return fail(...)`.
bool HeadlessChromium::fail(std::string what) {
  error_ = std::move(what);
  return false;
}

bool HeadlessChromium::readMore(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // duration_cast truncates, so less than 1 ms left already counts as time up.
  if (left.count() <= 0) return fail("the browser did not answer in time");
  pollfd wait = {fromBrowser_, POLLIN, 0};
  if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return fail("the browser did not answer in time");
  char chunk[64 * 1024];
  // A return of 0 is end-of-file: the browser closed its end.
  const ssize_t read = ::read(fromBrowser_, chunk, sizeof chunk);
  if (read <= 0) return fail("the browser closed its protocol pipe");
  buffer_.append(chunk, static_cast<size_t>(read));
  return true;
}

template <typename Predicate>
std::optional<json> HeadlessChromium::await(Predicate wanted) {
  // Messages parked by earlier calls are searched first, in arrival order.
  for (auto kept = pending_.begin(); kept != pending_.end(); ++kept) {
    if (wanted(*kept)) {
      json found = std::move(*kept);
      pending_.erase(kept);
      return found;
    }
  }
  // One deadline covers the whole wait, however many reads it takes.
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  while (true) {
    size_t end;
    while ((end = buffer_.find('\0')) != std::string::npos) {
      // Each message ends at a NUL; parsing runs with exceptions off, and every message the
      // predicate rejects is parked.
      json message = json::parse(buffer_.substr(0, end), nullptr, false);
      buffer_.erase(0, end + 1);
      if (wanted(message)) return message;
      pending_.push_back(std::move(message));
    }
    if (!readMore(deadline)) return std::nullopt;
  }
}

std::optional<json> HeadlessChromium::send(const std::string& method, json params,
                                           const std::string& session) {
  if (pid_ <= 0) return std::nullopt;
  const int id = nextId_++;
  json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  const std::string text = message.dump() + '\0';
  // write may send only part, so it is repeated until the whole text is out.
  for (size_t written = 0; written < text.size();) {
    const ssize_t sent = write(toBrowser_, text.data() + written, text.size() - written);
    if (sent <= 0) {
      fail("cannot write to the browser");
      return std::nullopt;
    }
    written += static_cast<size_t>(sent);
  }
  // Matched by id; events and answers to other commands stay in pending_.
  const auto answer = await([id](const json& candidate) { return candidate.value("id", 0) == id; });
  if (!answer) return std::nullopt;
  if (answer->contains("error")) {
    fail(method + " failed: " + (*answer)["error"].dump());
    return std::nullopt;
  }
  // A command with no result gives an empty object.
  return answer->value("result", json::object());
}

bool HeadlessChromium::open(const std::string& url) {
  // The tab starts blank and is navigated only after Page.enable, so its load event is reported.
  const auto target = send("Target.createTarget", {{"url", "about:blank"}}, "");
  if (!target) return false;
  const auto attached =
      send("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}}, "");
  if (!attached) return false;
  session_ = (*attached)["sessionId"];
  if (!command("Page.enable")) return false;
  const auto navigated = command("Page.navigate", {{"url", url}});
  if (!navigated) return false;
  // Page.navigate answers with errorText when the URL cannot be loaded.
  if (navigated->contains("errorText"))
    return fail("cannot open " + url + ": " + (*navigated)["errorText"].dump());
  // Only the load event of this tab's session ends the wait.
  const auto loaded = await([this](const json& message) {
    return message.value("method", "") == "Page.loadEventFired" && message.value("sessionId", "") == session_;
  });
  return loaded.has_value();
}

std::optional<json> HeadlessChromium::command(const std::string& method, json params) {
  return send(method, std::move(params), session_);
}

std::optional<json> HeadlessChromium::evaluate(const std::string& expression) {
  const auto answer = command("Runtime.evaluate",
                              {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
  if (!answer) return std::nullopt;
  if (answer->contains("exceptionDetails")) {
    fail("the page's script failed: " + (*answer)["exceptionDetails"].dump());
    return std::nullopt;
  }
  // A result with no value gives a null JSON value.
  return (*answer)["result"].value("value", json());
}

std::optional<std::vector<std::string>> HeadlessChromium::fontsOf(const std::string& selector) {
  if (!command("DOM.enable") || !command("CSS.enable")) return std::nullopt;
  const auto document = command("DOM.getDocument");
  if (!document) return std::nullopt;
  const auto node =
      command("DOM.querySelector", {{"nodeId", (*document)["root"]["nodeId"]}, {"selector", selector}});
  // A nodeId of 0 means no element matched.
  if (!node || (*node)["nodeId"] == 0) {
    fail("no element matches " + selector);
    return std::nullopt;
  }
  const auto fonts = command("CSS.getPlatformFontsForNode", {{"nodeId", (*node)["nodeId"]}});
  if (!fonts) return std::nullopt;
  std::vector<std::string> families;
  for (const json& font : (*fonts)["fonts"]) families.push_back(font.value("familyName", ""));
  return families;
}

std::optional<std::string> HeadlessChromium::screenshotPng() {
  const auto shot = command("Page.captureScreenshot", {{"format", "png"}});
  if (!shot) return std::nullopt;
  // The data comes base64-encoded; the returned string holds the raw PNG bytes.
  return QByteArray::fromBase64(QByteArray::fromStdString((*shot)["data"].get<std::string>())).toStdString();
}

}  // namespace tunora::test
