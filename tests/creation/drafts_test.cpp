#include "CreationFixtures.h"
#include "UiTestHelpers.h"
#include "making/QVDraftHelper.h"
#include "making/QVDraftListViewModel.h"
#include "network/QVAPIHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using tunora::test::singerFixture;
using tunora::test::tuneFixture;
using tunora::test::waitUntil;
using tunora::test::writeFile;

class DraftsTest : public ::testing::Test {
 protected:
  // Whether the drafts' clock (milliseconds) has moved past `time`.
  [[nodiscard]] static bool clockPassed(double time) {
    return waitUntil(
        [time] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 > time; });
  }
  QString listFile() const { return folder.path() + "/draft/drafts"; }
  QString coverFile(const QString& id) const { return folder.path() + "/draft/cover/" + id; }

  // Begins a new current draft for the pair and saves it.
  void saveDraft(QVDraftHelper& store, const QString& tuneId, const QString& singerId) {
    store.clearCurrentDraft();
    store.setTune(*tuneFixture(tuneId));
    store.setSinger(*singerFixture(singerId));
    store.saveName(tuneId + singerId);
  }

  static QStringList namesOf(QVDraftHelper& store) {
    QStringList names;
    for (const auto& draft : store.drafts()) names << draft->name.value_or("");
    return names;
  }

  QTemporaryDir folder;
};

TEST_F(DraftsTest, IdIsTheMd5OfTuneAndSingerIdsAndMissingWithoutEither) {
  QVDraftModel draft;
  EXPECT_FALSE(draft._id());
  draft.tune = tuneFixture("t1");
  EXPECT_FALSE(draft._id());
  draft.singer = singerFixture("s1");
  EXPECT_EQ(draft._id(), QVAPIHelper::md5("t1s1"));
  draft.singer->_id.reset();
  EXPECT_FALSE(draft._id());
}

TEST_F(DraftsTest, SavingAListedPairReplacesItAndMovesItToTheFrontKeepingCreateTime) {
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  const double created = store.currentDraft()->createTime;
  saveDraft(store, "t2", "s2");
  ASSERT_EQ(namesOf(store), QStringList({"t2s2", "t1s1"}));

  store.clearCurrentDraft();
  ASSERT_TRUE(clockPassed(store.drafts().front()->updateTime));
  store.setTune(*tuneFixture("t1"));
  store.setSinger(*singerFixture("s1"));
  store.currentDraft()->createTime = created;  // as when the editor takes over the stored draft
  store.saveName("again");
  EXPECT_EQ(namesOf(store), QStringList({"again", "t2s2"}));
  EXPECT_EQ(store.drafts().front()->createTime, created);
  EXPECT_GT(store.drafts().front()->updateTime, created);
  EXPECT_TRUE(store.needReload);
}

TEST_F(DraftsTest, ADraftWithoutSingerRemovesTheListedOneAndAddsNothing) {
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  store.clearCurrentDraft();
  store.setTune(*tuneFixture("t1"));
  store.saveName("no singer");
  EXPECT_EQ(namesOf(store), QStringList({"t1s1"}));  // not equal: the id is missing

  // The listed draft of the pair loses its singer: it drops out of the list.
  saveDraft(store, "t2", "s2");
  store.currentDraft()->singer.reset();
  store.saveCurrentDraft();
  EXPECT_EQ(namesOf(store), QStringList({"t1s1"}));
}

TEST_F(DraftsTest, TheListSurvivesANewStoreWithItsLinesAndTimes) {
  {
    QVDraftHelper store(folder.path());
    saveDraft(store, "t1", "s1");
    auto line = std::make_shared<QVLyricModel>();
    line->lyric = "一闪一闪";
    line->draft = "天天向上";
    store.saveEditLyrics({line});
    saveDraft(store, "t2", "s2");
  }
  QVDraftHelper reopened(folder.path());
  ASSERT_EQ(namesOf(reopened), QStringList({"t2s2", "t1s1"}));
  const auto& older = reopened.drafts()[1];
  ASSERT_EQ(older->editLyrics.size(), 1u);
  EXPECT_EQ(older->editLyrics[0]->draft, "天天向上");
  EXPECT_EQ(older->tune->name, "小星星");
  EXPECT_GT(older->createTime, 0);
  EXPECT_EQ(older->_id(), QVAPIHelper::md5("t1s1"));
}

TEST_F(DraftsTest, ACorruptListReadsAsNoDraftsAndStaysUntilTheNextSave) {
  for (const QByteArray& content : {QByteArray("{\"class\": trunc"), QByteArray(), QByteArray("[1,2,3]")}) {
    SCOPED_TRACE(content.toStdString());
    ASSERT_TRUE(writeFile(listFile(), content));
    QVDraftHelper store(folder.path());
    EXPECT_EQ(store.draftCount(), 0u);
    QFile file(listFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    file.close();

    saveDraft(store, "t1", "s1");
    EXPECT_EQ(QVDraftHelper(folder.path()).draftCount(), 1u);
  }
}

TEST_F(DraftsTest, CoverIsStoredAsPngAndRemovedWithItsDraft) {
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  const double saved = store.currentDraft()->updateTime;
  QImage cover(8, 8, QImage::Format_RGB32);
  cover.fill(Qt::red);
  ASSERT_TRUE(clockPassed(saved));
  store.saveCoverImage(cover);
  ASSERT_TRUE(waitUntil([&] { return store.currentDraft()->updateTime > saved; }));
  const auto draft = store.drafts().front();
  const QImage stored = store.imageForDraft(*draft);
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::red));
  QFile file(coverFile(*draft->_id()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(8).startsWith("\x89PNG"));

  store.removeCurrentDraft();
  EXPECT_TRUE(store.imageForDraft(*draft).isNull());
  EXPECT_EQ(store.draftCount(), 0u);
  EXPECT_TRUE(waitUntil([&] { return QVDraftHelper(folder.path()).draftCount() == 0; }));
}

// The cover is written on the cover cache's queue; what its end changes in
// the store is done on the main thread, never from that queue while the
// main thread is working on the store.
TEST_F(DraftsTest, ACoverWriteChangesTheStoreOnlyOnTheMainThread) {
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  QImage cover(8, 8, QImage::Format_RGB32);
  cover.fill(Qt::red);
  store.saveCoverImage(cover);
  // The removal waits on the cover cache's queue, behind the write and its
  // completion, without turning the main loop.
  store.removeCurrentDraft();
  EXPECT_EQ(store.draftCount(), 0u) << "the cover's completion saved the draft again from its queue";
}

TEST_F(DraftsTest, NoCoverIsWrittenForADraftWithoutId) {
  QVDraftHelper store(folder.path());
  store.setTune(*tuneFixture("t1"));
  store.saveCoverImage(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_EQ(store.draftCount(), 0u);
  // A cover saved once the draft has an id is written after anything the
  // first one could have queued.
  store.setSinger(*singerFixture("s1"));
  store.saveCoverImage(QImage(4, 4, QImage::Format_RGB32));
  const QDir covers(folder.path() + "/draft/cover");
  ASSERT_TRUE(waitUntil([&] { return !covers.entryList(QDir::Files).isEmpty(); }));
  EXPECT_EQ(covers.entryList(QDir::Files), QStringList{*store.currentDraft()->_id()});
}

TEST_F(DraftsTest, RemovingForgetsTheRemovedDraftButNotOneBegunMeanwhile) {
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  const auto removed = store.currentDraft();
  store.removeCurrentDraft();
  EXPECT_EQ(store.currentDraft(), removed);  // forgotten only once the list is written
  ASSERT_TRUE(waitUntil([&] { return store.currentDraft() != removed; }));

  saveDraft(store, "t2", "s2");
  store.removeCurrentDraft();
  store.clearCurrentDraft();
  store.setTune(*tuneFixture("t3"));
  const auto newer = store.currentDraft();
  // The removal's end comes to the main thread once the list is written.
  ASSERT_TRUE(waitUntil([&] { return QVDraftHelper(folder.path()).draftCount() == 0; }));
  ASSERT_TRUE(tunora::test::waitForMainQueue());
  EXPECT_EQ(store.currentDraft(), newer);
}

TEST_F(DraftsTest, ListViewModelShowsTheStoredDraftsAsOneFinalPage) {
  struct Screen : QVViewModelScreen {
    void finishLoadingData() override { ++finished; }
    std::atomic<int> finished{0};
  } screen;
  QVDraftHelper store(folder.path());
  saveDraft(store, "t1", "s1");
  saveDraft(store, "t2", "s2");
  auto viewModel = std::make_shared<QVDraftListViewModel>(store);
  viewModel->setBaseListVC(&screen);
  viewModel->loadData();
  const auto drafts = viewModel->objectsAs<QVDraftModel>();
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0]->name, "t2s2");
  EXPECT_EQ(drafts[1]->name, "t1s1");
  EXPECT_TRUE(viewModel->isEnd());
  EXPECT_FALSE(viewModel->isLoading());
  // The screen hears of it on the main thread's next turn.
  EXPECT_EQ(screen.finished, 0);
  EXPECT_TRUE(tunora::test::waitUntil([&] { return screen.finished == 1; }));
  viewModel->tryLoadMoreData();
  EXPECT_EQ(viewModel->objects()->size(), 2u);
}

}  // namespace
