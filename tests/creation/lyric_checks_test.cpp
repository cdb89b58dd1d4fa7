/*
 * A table-driven check of QVLyricChecks::firstLineFailure. Each case puts its drafts under the
 * same three tune words and expects either no failure or the internal reason and shown message of
 * the first line that fails, scanning lines in order; later lines do not change the result.
 */
#include "creation/QVLyricChecks.h"
#include "model/QVLyricModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

std::shared_ptr<QVLyricModel> lineOf(const QString& tuneWords, std::optional<QString> draft) {
  auto line = std::make_shared<QVLyricModel>();
  line->lyric = tuneWords;
  line->draft = std::move(draft);
  return line;
}

TEST(LyricChecks, TheFirstFailingLineStopsTheCheck) {
  struct Case {
    const char* what;
    std::vector<std::optional<QString>> drafts;  // under the tune words "一二三" each
    std::optional<QString> reason;
    QString shown;
  };
  const Case cases[] = {
      {"every line fits", {"我们唱", "你们听"}, std::nullopt, {}},
      {"a line without words", {"我们唱", std::nullopt}, "还未填完词", "您还未填完词"},
      {"an empty line", {"我们唱", ""}, "还未填完词", "您还未填完词"},
      {"a line too short", {"我们", "你们听"}, "歌词长度不一致", "歌词长度不一致"},
      {"a line too long", {"我们唱歌", "你们听"}, "歌词长度不一致", "歌词长度不一致"},
      {"latin letters", {"我们a"}, "歌词中有英文", "歌词只能是中文"},
      {"a digit", {"1我们"}, "歌词中有英文", "歌词只能是中文"},
      {"the first failure wins", {"我们a", "", "我"}, "歌词中有英文", "歌词只能是中文"},
      {"an empty line before a long one", {"", "我们唱歌"}, "还未填完词", "您还未填完词"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    QVLyricLines lines;
    for (const auto& draft : entry.drafts) lines.push_back(lineOf(QStringLiteral("一二三"), draft));
    const auto failure = QVLyricChecks::firstLineFailure(lines);
    // An absent draft and an empty draft both count as unfilled; a length mismatch and Latin
    // letters or digits each have their own reason.
    ASSERT_EQ(failure.has_value(), entry.reason.has_value());
    if (!failure) continue;
    EXPECT_EQ(failure->reason, *entry.reason);
    EXPECT_EQ(failure->shown, entry.shown);
  }
}

}  // namespace
