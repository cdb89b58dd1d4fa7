#pragma once

#include "server/ServiceSettings.h"

#include <string>

namespace server {

class Database;
class FileStore;

// Fills an empty service with content to browse: tunes with notes, timed
// words and backing tracks; singers with espeak-ng voice libraries; songs
// sung by our engine over those tunes; users with follows, votes, bullets and
// notices; events and home banners. The same every time: fixed ids, fixed
// texts, files made the same way; seeding again replaces what it made.
class Seeder {
 public:
  Seeder(Database& db, FileStore& files, const ServiceSettings& settings);

  bool isSeeded() const;
  // `singProgram` is the path of tunora-sing. Throws std::runtime_error
  // when a tool fails.
  void seed(const std::string& singProgram);
  // Makes the seeded songs, users (with their follows and votes) and bullets
  // `scale` times as many, by copies that reuse the seeded files, each copy
  // older than the last: content to measure the service at a larger size.
  void scale(int scale);

  // The account that has notices, follows and songs: sign in with this
  // number (the code is printed to the server's log).
  static constexpr const char* kDemoMobile = "13800000000";
  static constexpr const char* kDemoUserId = "user01";

 private:
  Database& db_;
  FileStore& files_;
  const ServiceSettings& settings_;
};

}  // namespace server
