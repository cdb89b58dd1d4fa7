/*
 * Tests VoiceLibraryCache::library, which returns a shared Library for an index file and a sample
 * file. It loads again only when the files differ from those it holds. SingerFiles writes a singer
 * with one unit per given syllable into its own TempFolder. touch moves a file's modification time
 * 5 s forward, so a rewrite counts as a change even within one clock tick. The tests compare
 * returned pointers: an equal pointer means the held library was reused, a different one means a
 * fresh load, and null means refusal. Cases cover reuse, changes to either file, switching
 * singers, missing or truncated files and concurrent callers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixtures.h"
#include "synthesis/VoiceLibraryCache.h"

namespace {

using engine::test::TempFolder;
using engine::test::VoiceFixture;
using synthesis::VoiceLibraryCache;

// A singer's two files in a folder of its own, with units named after `syllables`.
class SingerFiles {
 public:
  explicit SingerFiles(const std::vector<std::string>& syllables) { write(syllables); }

  void write(const std::vector<std::string>& syllables) const {
    VoiceFixture voice(folder);
    for (const std::string& syllable : syllables)
      voice.add(engine::test::syllableUnit(syllable, 220.0, 100, 400, 100));
    voice.write();
  }
  // Moves a file's modification time, as a rewrite within the same clock tick would not.
  void touch(const char* name) const {
    const std::filesystem::path path = folder.file(name);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  }
  std::string index() const { return folder.file("inf.n"); }
  std::string samples() const { return folder.file("voice.n"); }

 private:
  TempFolder folder;
};

// Unit names in the library's own order.
std::vector<std::string> unitNames(const VoiceLibraryCache::Library& library) {
  std::vector<std::string> names;
  for (const engine::VoiceUnit& unit : library->units) names.push_back(unit.unitName);
  return names;
}

TEST(VoiceLibraryCacheTest, UnchangedFilesAreLoadedOnce) {
  const SingerFiles singer({"la", "ma"});
  VoiceLibraryCache cache;
  const auto first = cache.library(singer.index(), singer.samples());
  ASSERT_NE(first, nullptr);
  // The second call returns the very same pointer, so the files were not read again.
  EXPECT_EQ(cache.library(singer.index(), singer.samples()), first);
  EXPECT_EQ(unitNames(first), (std::vector<std::string>{"la", "ma"}));
}

// Each case starts from a fresh singer and cache, so its change is the only difference between the
// two calls.
TEST(VoiceLibraryCacheTest, ChangedOrOtherFilesAreLoadedAnew) {
  const struct {
    const char* name;
    std::function<void(const SingerFiles&)> change;
    std::vector<std::string> units;
  } cases[] = {
      {"index rewritten",
       [](const SingerFiles& s) {
         s.write({"la", "ka"});
         s.touch("inf.n");
       },
       {"la", "ka"}},
      {"samples of another size",
       [](const SingerFiles& s) {
         s.write({"la", "ma", "ni"});
         s.touch("voice.n");
       },
       {"la", "ma", "ni"}},
      {"samples touched only", [](const SingerFiles& s) { s.touch("voice.n"); }, {"la", "ma"}},
      {"index replaced by another file",
       [](const SingerFiles& s) {
         // A copy renamed over the index gives the same contents under the same path, but it is
         // still another file and must be loaded anew.
         const std::string replacement = s.index() + ".new";
         std::filesystem::copy_file(s.index(), replacement);
         std::filesystem::rename(replacement, s.index());
       },
       {"la", "ma"}},
  };
  for (const auto& c : cases) {
    const SingerFiles singer({"la", "ma"});
    VoiceLibraryCache cache;
    const auto before = cache.library(singer.index(), singer.samples());
    ASSERT_NE(before, nullptr) << c.name;
    c.change(singer);
    const auto after = cache.library(singer.index(), singer.samples());
    ASSERT_NE(after, nullptr) << c.name;
    EXPECT_NE(after, before) << c.name;
    EXPECT_EQ(unitNames(after), c.units) << c.name;
    // Callers holding the earlier library keep it intact after the reload.
    EXPECT_EQ(unitNames(before), (std::vector<std::string>{"la", "ma"}))
        << c.name << ": the old one stays whole";
    // Once reloaded, the new library is the one kept and reused.
    EXPECT_EQ(cache.library(singer.index(), singer.samples()), after) << c.name;
  }
}

TEST(VoiceLibraryCacheTest, AnotherSingerReplacesTheKeptOneAndTheFirstIsLoadedAgainAfter) {
  const SingerFiles first({"la"});
  const SingerFiles second({"ma"});
  VoiceLibraryCache cache;
  const auto firstLibrary = cache.library(first.index(), first.samples());
  const auto secondLibrary = cache.library(second.index(), second.samples());
  ASSERT_NE(secondLibrary, nullptr);
  EXPECT_EQ(unitNames(secondLibrary), std::vector<std::string>{"ma"});
  const auto firstAgain = cache.library(first.index(), first.samples());
  ASSERT_NE(firstAgain, nullptr);
  // The first singer's library was not kept after the switch, so asking again loads a new one.
  EXPECT_NE(firstAgain, firstLibrary);
  EXPECT_EQ(unitNames(firstAgain), std::vector<std::string>{"la"});
}

TEST(VoiceLibraryCacheTest, MissingOrBrokenFilesGiveNothingUntilTheyAreWhole) {
  const SingerFiles singer({"la"});
  VoiceLibraryCache cache;
  ASSERT_NE(cache.library(singer.index(), singer.samples()), nullptr);

  std::filesystem::rename(singer.samples(), singer.samples() + ".away");
  // With voice.n gone the cache returns null rather than the library it held before.
  EXPECT_EQ(cache.library(singer.index(), singer.samples()), nullptr);
  std::filesystem::rename(singer.samples() + ".away", singer.samples());
  EXPECT_NE(cache.library(singer.index(), singer.samples()), nullptr);

  // A partly downloaded "voice.n" is refused, and not kept as if it were whole.
  std::filesystem::resize_file(singer.samples(), 10);
  // A voice.n cut to 10 bytes is refused. The rewrite and touch below must then load, proving the
  // broken file was not cached.
  EXPECT_EQ(cache.library(singer.index(), singer.samples()), nullptr);
  singer.write({"la"});
  singer.touch("voice.n");
  EXPECT_NE(cache.library(singer.index(), singer.samples()), nullptr);
}

TEST(VoiceLibraryCacheTest, ThreadsAskingAtOnceShareOneLibrary) {
  const SingerFiles singer({"la", "ma"});
  VoiceLibraryCache cache;
  // Each thread writes only its own slot, so the test needs no lock of its own.
  std::vector<VoiceLibraryCache::Library> seen(8);
  std::vector<std::thread> threads;
  for (auto& library : seen) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) library = cache.library(singer.index(), singer.samples());
    });
  }
  for (auto& thread : threads) thread.join();
  // All 8 × 50 calls must see one non-null library, so concurrent first loads cannot produce two.
  for (const auto& library : seen) {
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library, seen.front());
  }
}

}  // namespace
