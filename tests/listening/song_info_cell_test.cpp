/*
 * Exercises the song info cell and the sharing helpers that serve it. Each cell test builds a song
 * from JSON with makeSong, hands it to a QVSongInfoCell through setUpWithSong, and reads back
 * labels, buttons, visibility and geometry. Taps go to a RecordingCellDelegate that only records
 * what the cell asked for, so tests compare the exact order of calls. The fixture sizes the cell
 * to the build's window width and sets the delegate before each test, so layout and tap routing
 * both work. Separate suites check QVVoteChange::toggle, QVSongSharing's share and weibo texts,
 * and the share sheet it builds against a RecordingShareClient whose installed services each test
 * fills in.
 */
#include "listening/QVSongInfoCell.h"

#include "QtPrinters.h"
#include "RecordingShareClient.h"
#include "RecordingUrlOpener.h"
#include "TrackedRecords.h"
#include "UiTestHelpers.h"
#include "listening/QVSongSharing.h"
#include "model/QVModelFields.h"
#include "model/QVSongModel.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/HairlineView.h"

#include <QLabel>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using platform::ShareService;
using platform::ui::AttributedLabel;
using tunora::test::waitUntil;

// Every song starts with a fixed id, name and createTime; keys in `fields` override or add to
// these.
std::shared_ptr<QVSongModel> makeSong(const nlohmann::json& fields) {
  nlohmann::json song = {{"_id", "s1"}, {"name", "晚风"}, {"createTime", 1500000000}};
  // makeSong({}) passes a null json, not an empty object, and update accepts only an object
  // argument, so anything but an object is skipped here.
  if (fields.is_object()) song.update(fields);
  return QVModelFromJSON<QVSongModel>(song);
}

// Two timed lines whose words are 天空 and 大地.
const char* const kTwoLines = "[0 1 0 2]天空\n[1 2 2 2]大地";

// Stands in as the cell's delegate. isLogin counts every gate check and answers from signedIn;
// every other callback only appends to routes, calls or tags.
class RecordingCellDelegate : public QVSongInfoCellDelegate {
 public:
  bool isLogin() override {
    ++gateAsked;
    return signedIn;
  }
  void showVCWithRoute(const QString& route) override { routes << route; }
  void follow() override { calls << "follow"; }
  void unfollow() override { calls << "unfollow"; }
  void vote(const QVVoteChange&) override { calls << "vote"; }
  void unvote(const QVVoteChange&) override { calls << "unvote"; }
  void share() override { calls << "share"; }
  void more() override { calls << "more"; }
  void tagPressWithName(const QString& name) override { tags << name; }

  // Set to false to make the cell treat the user as signed out.
  bool signedIn = true;
  int gateAsked = 0;
  QStringList routes;
  QStringList calls;
  QStringList tags;
};

class SongInfoCellTest : public ::testing::Test {
 protected:
  // Sizing before show gives the cell its layout width, and showing it makes visibility checks and
  // mouse clicks work on real geometry.
  void SetUp() override {
    cell_.resize(platform::BuildSettings::current().windowWidth, 600);
    cell_.setDelegate(&delegate_);
    cell_.show();
  }
  // Taps the middle of `range` in `label`.
  static void tapRange(AttributedLabel* label, platform::ui::TextRange range) {
    // The click point comes from the label's own layout, so the tap follows wherever the text was
    // placed or wrapped.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rectForRange(range).center().toPoint());
  }

  QVSongInfoCell cell_;
  RecordingCellDelegate delegate_;
};

// Loads a song that fills every author-bar field and then a bare song into the same cell, to show
// each field is rewritten on every setUp and not only when present.
TEST_F(SongInfoCellTest, FillsTheAuthorBarAndNameFromTheSong) {
  const auto song = makeSong({{"voteCount", 12},
                              {"hasVoted", true},
                              {"owner", {{"_id", "u1"}, {"nickname", "阿青"}, {"hasFollowed", true}}}});
  cell_.setUpWithSong(song);
  EXPECT_EQ(cell_.nicknameLabel()->text(), "阿青");
  // createTime is in seconds since the epoch and is formatted in local time, so the expected text
  // is built the same way rather than hard-coded.
  EXPECT_EQ(cell_.createTimeLabel()->text(),
            QDateTime::fromSecsSinceEpoch(1500000000).toString("yyyy/MM/dd"));
  EXPECT_EQ(cell_.songNameLabel()->text(), "晚风");
  EXPECT_EQ(cell_.voteBtn()->currentTitle(), "12");
  EXPECT_TRUE(cell_.voteBtn()->isSelected());
  EXPECT_EQ(cell_.followBtn()->currentTitle(), "已关注");

  // makeSong({}) has no owner, vote count or vote flag, so each field must fall back to empty,
  // "0", unselected and "关注".
  cell_.setUpWithSong(makeSong({}));
  EXPECT_EQ(cell_.nicknameLabel()->text(), "") << "a reused cell keeps nothing of the last song";
  EXPECT_EQ(cell_.voteBtn()->currentTitle(), "0");
  EXPECT_FALSE(cell_.voteBtn()->isSelected());
  EXPECT_EQ(cell_.followBtn()->currentTitle(), "关注");
}

TEST_F(SongInfoCellTest, TuneAndSingerLineLinksEachName) {
  struct Case {
    const char* tune;
    const char* singer;
    const char* text;
    // Each link is given as a {location, length} range in the shown text, paired with the route
    // its tap must open.
    std::vector<std::pair<platform::ui::TextRange, const char*>> links;
  };
  // In the first case 原曲/ takes characters 0–2, so 小幸运 starts at 3 with length 3. The four spaces
  // fill 6–9, 歌手/ takes 10–12, and 星野 starts at 13 with length 2. When a name is empty, its prefix
  // and the spacing go too; when both are empty, the line is empty.
  const std::vector<Case> cases = {
      {"小幸运", "星野", "原曲/小幸运    歌手/星野", {{{3, 3}, "/tune/t1"}, {{13, 2}, "/singer/g1"}}},
      {"", "星野", "歌手/星野", {{{3, 2}, "/singer/g1"}}},
      {"小幸运", "", "原曲/小幸运", {{{3, 3}, "/tune/t1"}}},
      {"", "", "", {}},
  };
  for (const Case& c : cases) {
    // Both objects carry ids in every case and only the names vary, so an empty name is what drops
    // its part of the line.
    cell_.setUpWithSong(makeSong(
        {{"tune", {{"_id", "t1"}, {"name", c.tune}}}, {"singer", {{"_id", "g1"}, {"name", c.singer}}}}));
    AttributedLabel* line = cell_.originalSongSingerLabel();
    EXPECT_EQ(line->text(), c.text);
    for (const auto& [range, route] : c.links) {
      // The link colour is checked at the first character of the range before that range is
      // tapped.
      EXPECT_EQ(line->textColorAt(range.location), QColor(0, 213, 250)) << c.text;
      // Routes are cleared before each tap so every link is shown to open its own route and
      // nothing else.
      delegate_.routes.clear();
      tapRange(line, range);
      // The route is recorded asynchronously, so the test polls until the delegate has one.
      ASSERT_TRUE(waitUntil([&] { return !delegate_.routes.isEmpty(); })) << c.text;
      EXPECT_EQ(delegate_.routes, QStringList{route});
    }
    if (!QString(c.text).isEmpty()) {
      // In a non-empty line, index 0 is always the first character of a prefix, so this checks
      // that the prefix is not drawn in the link colour.
      EXPECT_NE(line->textColorAt(0), QColor(0, 213, 250)) << "the 原曲/ and 歌手/ words are no links";
    }
  }
  // Both kinds of tap must also have been reported as tracked events under these names.
  tunora::test::waitForTracked("song_tune.click");
  tunora::test::waitForTracked("song_singer.click");
}

TEST_F(SongInfoCellTest, ATappedTagGivesItsNameWithoutTheMarks) {
  cell_.setUpWithSong(makeSong({{"tagNames", {"古风", "a&b?c#d/e"}}}));
  AttributedLabel* tags = cell_.tagNamesLabel();
  // Each tag is written as # plus the name plus a space. In "#古风 #a&b?c#d/e ", {0, 3} covers #古风,
  // and {4, 11} covers the second tag from its # through its trailing space, so the # inside the
  // name must not split that tag.
  EXPECT_EQ(tags->text(), "#古风 #a&b?c#d/e ");
  tapRange(tags, {4, 11});
  tapRange(tags, {0, 3});
  // The names arrive in tap order, the second tag first, and neither keeps its leading #.
  EXPECT_EQ(delegate_.tags, (QStringList{"a&b?c#d/e", "古风"}));
}

TEST_F(SongInfoCellTest, LowerRowsShowOnlyWhatTheSongHas) {
  struct Case {
    const char* name;
    nlohmann::json fields;
    bool separator, tags, intro, words;
  };
  // The intro separator shows when there is an intro or tags. The words separator and label show
  // only for lrc that reads as timed text, so unreadable lrc hides them just as no lrc does.
  const std::vector<Case> cases = {
      {"nothing", nlohmann::json::object(), false, false, false, false},
      {"intro only", {{"intro", "一首歌"}}, true, false, true, false},
      {"tags only", {{"tagNames", {"古风"}}}, true, true, false, false},
      {"words only", {{"lrc", kTwoLines}}, false, false, false, true},
      {"unreadable words", {{"lrc", "not a timed text"}}, false, false, false, false},
      {"everything",
       {{"intro", "一首歌"}, {"tagNames", {"古风"}}, {"lrc", kTwoLines}},
       true,
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    cell_.setUpWithSong(makeSong(c.fields));
    EXPECT_EQ(cell_.introSepLine()->isVisible(), c.separator) << c.name;
    EXPECT_EQ(cell_.tagNamesLabel()->isVisible(), c.tags) << c.name;
    EXPECT_EQ(cell_.introLabel()->isVisible(), c.intro) << c.name;
    EXPECT_EQ(cell_.lyricSepLine()->isVisible(), c.words) << c.name;
    EXPECT_EQ(cell_.lyricLabel()->isVisible(), c.words) << c.name;
    // Each shown row starts below the one before it.
    int bottom = cell_.introSepLine()->geometry().bottom();
    for (QWidget* row : std::vector<QWidget*>{cell_.tagNamesLabel(), cell_.introLabel(), cell_.lyricSepLine(),
                                              cell_.lyricLabel()}) {
      if (!row->isVisible()) continue;
      EXPECT_GT(row->y(), bottom) << c.name;
      bottom = row->geometry().bottom();
    }
  }
  // The separators are hairlines, half a point thick.
  for (const platform::ui::HairlineView* line : {cell_.introSepLine(), cell_.lyricSepLine()})
    EXPECT_EQ(line->color(), QColor(220, 220, 220));
  cell_.setUpWithSong(makeSong({{"lrc", kTwoLines}}));
  // Only the words of the two timed lines are kept, each followed by a newline, so the text ends
  // with one.
  EXPECT_EQ(cell_.lyricLabel()->text(), "天空\n大地\n");
  // A height above twice 14 shows that both lines are laid out and not cut to one.
  EXPECT_GT(cell_.lyricLabel()->height(), 2 * 14) << "one line per lyric line";
}

TEST_F(SongInfoCellTest, RowHeightGrowsByWhatTheCellShows) {
  const double bare = QVSongInfoCell::heightForSong(makeSong({}));
  // 169 is the height with no optional rows, and a null song must give the same value instead of
  // failing.
  EXPECT_DOUBLE_EQ(bare, 169);
  EXPECT_DOUBLE_EQ(QVSongInfoCell::heightForSong(nullptr), 169);

  // Enough tags to wrap: the height must follow the wrapping of the tag text
  // the cell shows.
  nlohmann::json manyTags = nlohmann::json::array();
  // Sixteen copies make the tag text long enough to wrap at the window width.
  for (int i = 0; i < 16; ++i) manyTags.push_back("古风");
  const auto tagged = makeSong({{"tagNames", manyTags}});
  // The cell is set up with the same song so its laid-out label height can be compared with what
  // the static heightForSong computes on its own.
  cell_.setUpWithSong(tagged);
  ASSERT_TRUE(cell_.tagNamesLabel()->isVisible());
  // 177 with tags, the label's text plus 4, and 8 below.
  EXPECT_NEAR(QVSongInfoCell::heightForSong(tagged) - 177 - 8, cell_.tagNamesLabel()->height(), 1);

  const auto withIntro = makeSong({{"intro", "一首歌"}});
  cell_.setUpWithSong(withIntro);
  // An intro adds the same 177 + 8 as tags, plus the intro label's own height, within one pixel.
  EXPECT_NEAR(QVSongInfoCell::heightForSong(withIntro), 177 + 8 + cell_.introLabel()->height(), 1);

  const auto withWords = makeSong({{"lrc", kTwoLines}});
  cell_.setUpWithSong(withWords);
  // Words start from the bare 169 rather than 177, adding 16 plus the lyric label's height.
  EXPECT_NEAR(QVSongInfoCell::heightForSong(withWords), 169 + 16 + cell_.lyricLabel()->height(), 1);
}

TEST_F(SongInfoCellTest, FollowAndVoteChangeAtOnceOnlyPastTheGate) {
  const auto song = makeSong({{"voteCount", 3}, {"owner", {{"_id", "u1"}}}});
  cell_.setUpWithSong(song);
  // While signed out, each click asks the gate once and goes no further: there is no delegate
  // call, no count change and no follow flag.
  delegate_.signedIn = false;
  tunora::test::click(cell_.voteBtn());
  tunora::test::click(cell_.followBtn());
  EXPECT_EQ(delegate_.gateAsked, 2);
  EXPECT_TRUE(delegate_.calls.isEmpty());
  EXPECT_EQ(cell_.voteBtn()->currentTitle(), "3");
  EXPECT_FALSE(song->owner->hasFollowed);

  delegate_.signedIn = true;
  // Once signed in, a vote click changes the shown count and the song's hasVoted at once, before
  // the delegate is called; the next click takes the count back to 3.
  tunora::test::click(cell_.voteBtn());
  EXPECT_EQ(cell_.voteBtn()->currentTitle(), "4");
  EXPECT_TRUE(song->hasVoted);
  tunora::test::click(cell_.voteBtn());
  EXPECT_EQ(cell_.voteBtn()->currentTitle(), "3");
  tunora::test::click(cell_.followBtn());
  EXPECT_TRUE(cell_.followBtn()->isSelected());
  EXPECT_TRUE(song->owner->hasFollowed);
  tunora::test::click(cell_.followBtn());
  EXPECT_FALSE(song->owner->hasFollowed);
  tunora::test::click(cell_.shareBtn());
  tunora::test::click(cell_.moreBtn());
  // The avatar opens the owner's user route and adds nothing to calls.
  tunora::test::click(cell_.avatarBtn());
  // calls keeps every delegate action in click order, one entry per click past the gate.
  EXPECT_EQ(delegate_.calls, (QStringList{"vote", "unvote", "follow", "unfollow", "share", "more"}));
  EXPECT_EQ(delegate_.routes, QStringList{"/user/u1"});
}

// Putting a refused change back is the vote action's; see song_actions_test.
TEST(VoteChangeTest, TogglesWithACountThatNeverGoesBelowZeroAndKeepsTheStateBefore) {
  struct Case {
    bool voted;
    quint64 count;
    bool votedAfter;
    quint64 countAfter;
  };
  // toggle flips the flag, moves the count by one and records both states. The last case expects
  // the unsigned count to stay at 0 rather than wrap when unvoting.
  for (const Case& c :
       {Case{false, 0, true, 1}, Case{false, 7, true, 8}, Case{true, 7, false, 6}, Case{true, 0, false, 0}}) {
    const auto song = makeSong({{"hasVoted", c.voted}, {"voteCount", c.count}});
    const QVVoteChange change = QVVoteChange::toggle(song);
    EXPECT_EQ(song->hasVoted, c.votedAfter);
    EXPECT_EQ(song->voteCount, c.countAfter);
    // The change refers to the very song object it toggled, so the song can be reached from the
    // change later.
    EXPECT_EQ(change.song, song);
    EXPECT_EQ(change.votedBefore, c.voted);
    EXPECT_EQ(change.countBefore, c.count);
    EXPECT_EQ(change.votedAfter, c.votedAfter);
    EXPECT_EQ(change.countAfter, c.countAfter);
  }
}

TEST(SongSharingTest, ShareTextIsTheIntroElseTheWords) {
  struct Case {
    const char* name;
    nlohmann::json fields;
    const char* text;
  };
  // An intro key wins over the words even when it is empty. Only without an intro are the words
  // used, joined by " / " with a trailing space, and unreadable lrc gives an empty text.
  const std::vector<Case> cases = {
      {"intro", {{"intro", "写给夏天"}, {"lrc", kTwoLines}}, "写给夏天"},
      {"empty intro", {{"intro", ""}, {"lrc", kTwoLines}}, ""},
      {"words", {{"lrc", kTwoLines}}, "天空 / 大地 "},
      {"unreadable words", {{"lrc", "[x]"}}, ""},
      {"nothing", nlohmann::json::object(), ""},
  };
  // shareText takes the song by reference, so each case dereferences a freshly made song.
  for (const Case& c : cases) EXPECT_EQ(QVSongSharing::shareText(*makeSong(c.fields)), c.text) << c.name;
}

TEST(SongSharingTest, WeiboTextSaysWhetherTheSongIsTheUsersOwn) {
  // An in-memory credential store keeps the saved user out of any real store and starts the test
  // signed out.
  platform::CredentialStore::setShared(std::make_shared<platform::InMemoryCredentialStore>());
  const auto song = makeSong({{"owner", {{"_id", "u1"}}}});
  EXPECT_EQ(QVSongSharing::weiboText(*song), "我在 @TunoraApp 发现了一首歌《晚风》") << "signed out";
  auto me = std::make_shared<QVUserModel>();
  me->_id = "u1";
  me->token = "tok";
  // An expiry one day ahead of now makes the saved user current.
  me->expire = static_cast<double>(QDateTime::currentSecsSinceEpoch() + 86400);
  QVUserModel::saveCurrentUser(me);
  // The song's owner u1 now matches the signed-in user, so the text switches to 创作了.
  EXPECT_EQ(QVSongSharing::weiboText(*song), "我在 @TunoraApp 创作了一首歌《晚风》");
  // Saving the same user under another id flips the text back, so ownership is compared on each
  // call.
  me->_id = "u2";
  QVUserModel::saveCurrentUser(me);
  EXPECT_EQ(QVSongSharing::weiboText(*song), "我在 @TunoraApp 发现了一首歌《晚风》");
  // Removing the user keeps later tests from starting signed in.
  QVUserModel::removeCurrentUser();
}

// Every sheet test goes through a RecordingShareClient set on the shared ShareComponent. These
// settings are process-wide, so TearDown puts back no client, the build's weibo share URL and the
// system URL opener.
class ShareSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ShareComponent::shared().setClient(client_); }
  void TearDown() override {
    platform::ShareComponent::shared().setClient(nullptr);
    platform::ShareComponent::shared().setWeiboWebShareUrl(platform::BuildSettings::current().weiboShareUrl);
    platform::UrlOpener::setShared(std::make_shared<platform::SystemUrlOpener>());
  }
  // Puts the service in both sets the client reports, so the sheet sees it as available.
  void install(ShareService service) {
    client_->installed.insert(service);
    client_->supported.insert(service);
  }
  static QStringList titles(const platform::ui::AlertController& sheet) {
    QStringList result;
    for (const auto& action : sheet.actions()) result << action.title;
    return result;
  }
  std::shared_ptr<tunora::test::RecordingShareClient> client_ =
      std::make_shared<tunora::test::RecordingShareClient>();
};

TEST_F(ShareSheetTest, OffersOnlyTheInstalledApps) {
  const auto song = makeSong({});
  // With nothing installed, 新浪微博 is still listed, together with 复制链接 and 取消.
  std::unique_ptr<platform::ui::AlertController> none(QVSongSharing::makeShareSheet(song, {}));
  EXPECT_EQ(none->title(), "分享给好友");
  EXPECT_EQ(titles(*none), (QStringList{"新浪微博", "复制链接", "取消"}));
  install(ShareService::QQ);
  std::unique_ptr<platform::ui::AlertController> qq(QVSongSharing::makeShareSheet(song, {}));
  // Each installed app adds two rows ahead of the rest. The order is fixed: wechat, then QQ, then
  // weibo, copy and cancel.
  EXPECT_EQ(titles(*qq), (QStringList{"QQ 好友", "QQ 空间", "新浪微博", "复制链接", "取消"}));
  install(ShareService::Wechat);
  std::unique_ptr<platform::ui::AlertController> all(QVSongSharing::makeShareSheet(song, {}));
  EXPECT_EQ(titles(*all),
            (QStringList{"微信好友", "微信朋友圈", "QQ 好友", "QQ 空间", "新浪微博", "复制链接", "取消"}));
}

TEST_F(ShareSheetTest, EachRowSendsItsTitleAndText) {
  install(ShareService::QQ);
  install(ShareService::Wechat);
  const auto song = makeSong({{"lrc", kTwoLines}});
  const QString link = platform::BuildSettings::current().webBaseUrl + "/song/s1";
  struct Case {
    const char* row;
    ShareService service;
    const char* title;
    const char* description;
    const char* event;
  };
  for (const Case& c :
       {Case{"微信好友", ShareService::Wechat, "晚风", "天空 / 大地 ", "song_share.to.wechat.friend"},
        Case{"QQ 空间", ShareService::QQ, "晚风", "天空 / 大地 ", "song_share.to.qzone"}}) {
    // Each case uses a fresh sheet and clears sent first, so the one row run must produce exactly
    // one message.
    std::unique_ptr<platform::ui::AlertController> sheet(QVSongSharing::makeShareSheet(song, {}));
    client_->sent.clear();
    for (const auto& action : sheet->actions()) {
      // The row's handler is called directly rather than through a tap on the sheet.
      if (action.title == c.row) action.handler();
    }
    ASSERT_EQ(client_->sent.size(), 1u) << c.row;
    const platform::ShareMessage& message = client_->sent.front();
    EXPECT_EQ(message.service, c.service) << c.row;
    EXPECT_EQ(message.title, c.title) << c.row;
    // With no intro, the description is the song's words, joined as in
    // ShareTextIsTheIntroElseTheWords.
    EXPECT_EQ(message.description, c.description) << c.row;
    // Both rows carry the same link: the build's web base URL, then /song/ and the song id.
    EXPECT_EQ(message.link, link) << c.row;
    // Each row reports its own tracked event, which may arrive later, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return !tunora::test::trackedRecords(c.event).empty(); })) << c.row;
  }
}

TEST_F(ShareSheetTest, WeiboRowWithoutItsAppOpensTheWebSharePage) {
  const auto opener = tunora::test::RecordingUrlOpener::install();
  // A known share page is set so the opened URL can be checked by host; TearDown restores the
  // build's setting.
  platform::ShareComponent::shared().setWeiboWebShareUrl("https://share.example/share.php");
  const auto song = makeSong({});
  std::unique_ptr<platform::ui::AlertController> sheet(QVSongSharing::makeShareSheet(song, {}));
  for (const auto& action : sheet->actions()) {
    if (action.title == "新浪微博") action.handler();
  }
  // Weibo was never installed, so the row opens a page instead of sending through the client.
  EXPECT_TRUE(client_->sent.empty()) << "no app to hand it to";
  ASSERT_EQ(opener->opened().size(), 1);
  const QUrl page = opener->opened().front();
  EXPECT_EQ(page.host(), "share.example");
  // The title parameter is the weibo text with the song link appended directly, with no separator,
  // and it must decode back to exactly that.
  EXPECT_EQ(
      QUrlQuery(page).queryItemValue("title", QUrl::FullyDecoded),
      "我在 @TunoraApp 发现了一首歌《晚风》" + platform::BuildSettings::current().webBaseUrl + "/song/s1");
  EXPECT_TRUE(waitUntil([] { return !tunora::test::trackedRecords("song_share.to.weibo").empty(); }));
}

}  // namespace
