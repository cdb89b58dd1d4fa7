/*
 * Tests the tune search screen against a fake server that returns three tunes for one keyword and
 * an empty list for any other. It covers the starting state and the thirty-unit keyword limit. It
 * also covers the include-tune form, which appears as the table header when a search finds
 * nothing, along with that form's validation, submission, replies and behaviour after the screen
 * is closed. Typing goes through key events on the search bar, so the screen's own text handling
 * runs as it would for a user.
 */
#include "PickerFixtures.h"
#include "RequestWaits.h"
#include "creation/QVIncludeTuneView.h"
#include "creation/QVTuneSearchVC.h"
#include "network/QVAPIQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "screens/Routes.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

namespace {

using nlohmann::json;
using platform::ui::ProgressOverlay;
using tunora::test::ApiReply;
using tunora::test::PickerScreenTest;
using tunora::test::ReceivedRequest;
using tunora::test::tunePage;
using tunora::test::waitUntil;

class TuneSearchTest : public PickerScreenTest {
 protected:
  void SetUp() override {
    PickerScreenTest::SetUp();
    // Tunes for "有", nothing for anything else.
    server.reply("GET", "tune", [](const ReceivedRequest& request) {
      return ApiReply::envelope(request.param("keyword") == "有" ? tunePage("k", 0, 3) : json::array());
    });
    search = open<QVTuneSearchVC>(Routes::kTuneSearch);
    ASSERT_NE(search, nullptr);
  }
  void type(const QString& text) {
    QLineEdit* bar = search->searchBar();
    // Clearing first means each call replaces the bar's text rather than appending to it.
    bar->clear();
    bar->setFocus();
    // Each character as the keyboard sends it, Chinese ones included.
    for (const QChar character : text) {
      QTest::sendKeyEvent(QTest::Click, bar, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
  }
  void pressSearch() { QTest::keyClick(search->searchBar(), Qt::Key_Return); }
  bool showsForm() {
    // The form counts as shown only when it is both the section 0 header and visible; either
    // condition alone is not enough.
    return search->tableView()->headerViewForSection(0) == search->includeTuneView() &&
           search->includeTuneView()->isVisible();
  }
  bool showsError(const QString& text) {
    // Polls until the shared overlay shows an error with exactly this text.
    return waitUntil([&] {
      auto* overlay = ProgressOverlay::current();
      return ProgressOverlay::isShowing() && overlay->kind() == ProgressOverlay::Kind::Error &&
             overlay->status() == text;
    });
  }

  QVTuneSearchVC* search = nullptr;
};

TEST_F(TuneSearchTest, StartsEmptyWithTheSearchBarFocused) {
  EXPECT_EQ(search->navigationItem().titleView(), search->searchBar());
  EXPECT_TRUE(waitUntil([&] { return search->searchBar()->hasFocus(); }));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  // Focus and an empty table must come without any request. receivedCount counts requests to every
  // endpoint.
  EXPECT_EQ(server.receivedCount(), 0u);
  EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(showsForm());
}

TEST_F(TuneSearchTest, AThirtyUnitKeywordSearchesAndALongerOneIsRefused) {
  // The limit is counted in QString units, and each of these characters takes one unit, so the 31
  // units typed raise the error while typing.
  const QString thirty(30, QChar(0x6B4C));  // "歌" x 30
  type(thirty + "长");
  EXPECT_TRUE(showsError(QVTuneSearchVC::kKeywordTooLong));
  // The refused text stays in the bar unshortened, and pressing search with it sends nothing.
  EXPECT_EQ(search->searchBar()->text().size(), 31) << "the text is not cut";
  pressSearch();
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_EQ(server.receivedCount(), 0u);

  type(thirty);
  pressSearch();
  ASSERT_TRUE(waitForRequestsFor("tune", 1));
  EXPECT_EQ(requestsFor("tune").front().param("keyword"), thirty.toStdString());
  // The first search page is sent without a page parameter.
  EXPECT_FALSE(requestsFor("tune").front().param("page"));
}

TEST_F(TuneSearchTest, NothingFoundShowsTheFormAndALaterHitHidesIt) {
  search->searchWithKeyword("无");
  ASSERT_TRUE(waitUntil([&] { return showsForm(); }));
  // An empty result makes the form fill the view below the table's top inset.
  EXPECT_EQ(search->includeTuneView()->height(),
            search->view()->height() - static_cast<int>(search->tableView()->contentInset().top));

  search->searchWithKeyword("有");
  // A search with hits replaces the form with the three rows.
  ASSERT_TRUE(waitUntil([&] { return search->tableView()->numberOfRowsInSection(0) == 3; }));
  EXPECT_FALSE(showsForm());
}

class IncludeTuneFormTest : public TuneSearchTest {
 protected:
  void SetUp() override {
    TuneSearchTest::SetUp();
    // Every form test starts from an empty result, so the form is already visible.
    search->searchWithKeyword("无");
    ASSERT_TRUE(waitUntil([&] { return showsForm(); }));
  }
  void submit(const QString& tuneName, const QString& singerName) {
    auto* form = search->includeTuneView();
    form->tuneNameTextField()->setText(tuneName);
    form->singerTextField()->setText(singerName);
    tunora::test::click(form->submitBtn());
  }
};

TEST_F(IncludeTuneFormTest, ABlankTuneNameIsRefusedAndANameIsSentAsTyped) {
  // A name made only of spaces and a newline counts as blank and sends nothing, whatever the
  // singer name is.
  submit("  \n ", "周华");
  EXPECT_TRUE(showsError("请填写歌曲名"));
  ASSERT_TRUE(tunora::test::waitForRequestsToSettle());
  EXPECT_TRUE(requestsFor("common/include_tune").empty());

  server.reply("POST", "common/include_tune", ApiReply::envelope({{"success", true}}));
  submit(" 小 幸运 ", "");
  ASSERT_TRUE(waitForRequestsFor("common/include_tune", 1));
  const auto sent = requestsFor("common/include_tune").front();
  // A non-blank name goes out exactly as typed, spaces kept, and an empty singer name is still
  // sent as an empty value rather than left out.
  EXPECT_EQ(sent.param("tuneName"), " 小 幸运 ");
  EXPECT_EQ(sent.param("singerName"), "");
}

TEST_F(IncludeTuneFormTest, AClosedScreenTakesNoAnswerToItsRequest) {
  // HeldReply keeps the answer back until release(), so the screen can be closed while the request
  // is still in flight.
  tunora::test::HeldReply held(ApiReply::envelope({{"success", true}}));
  server.reply("POST", "common/include_tune", held.responder());
  submit("小幸运", "周华");
  ASSERT_TRUE(waitForRequestsFor("common/include_tune", 1));
  const QPointer<QVTuneSearchVC> gone = search;
  window.setRootScreen(nullptr);
  ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
  // Dismissing the overlay left from submitting means only an answer handled after closing could
  // show the thanks.
  ProgressOverlay::dismiss();

  held.release();
  // Waiting for the API queue and then processing events gives any late handler its chance to run
  // before the check.
  QVAPIQueue::shared().waitUntilAllOperationsAreFinished();
  QCoreApplication::processEvents();
  auto* overlay = ProgressOverlay::current();
  EXPECT_FALSE(overlay != nullptr && ProgressOverlay::isShowing() && overlay->status() == "感谢您的支持")
      << "the answer came after the screen closed";
}

TEST_F(IncludeTuneFormTest, ThanksOnlyWhenTheRequestWasTaken) {
  struct Case {
    const char* name;
    ApiReply reply;
    ProgressOverlay::Kind kind;
    QString text;
  };
  // A success flag of true shows thanks and false shows a fixed error text. An error envelope with
  // code 4001 shows the server's own message instead.
  const Case cases[] = {
      {"taken", ApiReply::envelope({{"success", true}}), ProgressOverlay::Kind::Success, "感谢您的支持"},
      {"not taken", ApiReply::envelope({{"success", false}}), ProgressOverlay::Kind::Error,
       "提交失败，请稍后再试"},
      {"refused", ApiReply::envelope(nullptr, 4001, std::string("歌曲名太长")), ProgressOverlay::Kind::Error,
       "歌曲名太长"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case dismisses the previous overlay, so the wait sees only this submission's result.
    ProgressOverlay::dismiss();
    server.reply("POST", "common/include_tune", test.reply);
    submit("小幸运", "周华");
    EXPECT_TRUE(waitUntil([&] {
      auto* overlay = ProgressOverlay::current();
      return overlay != nullptr && overlay->kind() == test.kind && overlay->status() == test.text;
    }));
    // Whatever the outcome, the form keeps the typed name, so the user can submit again.
    EXPECT_EQ(search->includeTuneView()->tuneNameTextField()->text(), "小幸运") << "the form keeps its texts";
  }
}

}  // namespace
