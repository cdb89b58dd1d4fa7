#pragma once

#include "server/ServiceSettings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server {

class Database;

// One listen of a song, as its page was asked for.
struct Play {
  std::string songId;
  std::string deviceKey;
  std::string source;  // the requester's address
  double time = 0;
};

// Counts plays off the reading path: a song page notes its play and answers
// at once, and the plays noted meanwhile are written in one transaction
// every `interval` and when the counter goes. Each is counted by the rules
// of AbuseLimits, in the order noted: once per device per song in the play
// window, and a bounded number of times per address.
class PlayCounter {
 public:
  PlayCounter(Database& db, const AbuseLimits& limits, std::chrono::milliseconds interval);
  // Writes what is still noted.
  ~PlayCounter();
  PlayCounter(const PlayCounter&) = delete;
  PlayCounter& operator=(const PlayCounter&) = delete;

  void note(Play play);
  // Writes the plays noted so far before it returns; those it cannot write
  // are kept for the next try.
  void flush();

 private:
  void run();
  // Whether the plays were written; on failure none of them are.
  bool write(const std::vector<Play>& plays);

  // Past this many waiting plays (a flood of made-up device keys) more are
  // not kept until the next write.
  static constexpr size_t kMaxWaiting = 100'000;

  Database& db_;
  const AbuseLimits& limits_;
  const std::chrono::milliseconds interval_;
  std::mutex writing_;  // one batch at a time, in the order noted
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Play> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
