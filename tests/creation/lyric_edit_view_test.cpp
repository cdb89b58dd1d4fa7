/*
 * Exercises QVLyricEditView, the editor of one lyric line, inside a scroll view's content view,
 * and the QVLyricEditProgressView header. The line view lays out the tune's words, a text field
 * and a listen button from the words given to setUpWithLyric, colours the tune's characters as the
 * typed text covers them, mirrors the text into the line's draft, and reports changes in
 * completion to its delegate. RecordingDelegate collects those reports so each step can check
 * exactly what it caused. The header tests check the colours of its text, its layout and its link.
 */
#include "creation/QVLyricEditProgressView.h"
#include "creation/QVLyricEditView.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include "QtPrinters.h"
#include "UiTestHelpers.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using platform::ui::Button;
using tunora::test::commitInput;
using tunora::test::typeEach;
using tunora::test::waitUntil;

// Colours checked per character of a label and on the pixels of the line under the field.
const QColor kAccent(0, 213, 250);
const QColor kLightGrey(170, 170, 170);
const QColor kDarkGrey(85, 85, 85);

std::shared_ptr<QVLyricModel> lyricLine(const QString& words, std::optional<QString> draft = std::nullopt) {
  auto lyric = std::make_shared<QVLyricModel>();
  lyric->lyric = words;
  lyric->draft = std::move(draft);
  // The expected length is the number of characters of the tune's words; typed text is compared
  // against it.
  lyric->length = static_cast<quint64>(words.size());
  return lyric;
}

// What a Chinese input method does: commits the chosen text into the field.
// Writes down what the line view reports, in order.
class RecordingDelegate : public QVLyricEditViewDelegate {
 public:
  void lyricEditViewDidClickListenBtn(QVLyricEditView* view, Button* button) override {
    reports.push_back("listen");
    EXPECT_EQ(button, view->listenBtn());
  }
  void completeEditLyricEditView(QVLyricEditView*) override { reports.push_back("complete"); }
  void uncompleteFromCompleteEdit() override { reports.push_back("uncomplete"); }
  void finishEditLyricEditView(QVLyricEditView*) override { reports.push_back("finish"); }

  // Returns and empties the reports, so each check sees only what the last action caused.
  std::vector<std::string> taken() { return std::exchange(reports, {}); }
  std::vector<std::string> reports;
};

class LyricEditViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where the editor puts its lines.
    scrollView_.resize(375, 300);
    // Placed 20 points down with zero height; setUpWithLyric is expected to set the height from
    // the content.
    view_ = new QVLyricEditView(QRect(0, 20, 375, 0), scrollView_.contentView());
    view_->setDelegate(&delegate_);
    scrollView_.show();
    // The window must be active for focus and key events to reach the field.
    QApplication::setActiveWindow(&scrollView_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scrollView_));
  }

  QLineEdit* field() const { return view_->editTextField(); }

  platform::ui::ScrollView scrollView_;
  QVLyricEditView* view_ = nullptr;
  RecordingDelegate delegate_;
};

TEST_F(LyricEditViewTest, LaysItselfOutFromTheTunesWords) {
  view_->setUpWithLyric(lyricLine("天青色等烟雨"));
  const auto* label = view_->lyricLabel();
  const auto* button = view_->listenBtn();
  const QFontMetricsF metrics(label->font());
  // The width of the tune's words, rounded up as the layout does; the field's cursor and the line
  // under the field are measured against it.
  const int wordsWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance("天青色等烟雨")));

  EXPECT_EQ(view_->y(), 20);
  EXPECT_EQ(button->geometry().size(), QSize(44, 30));
  // The button is 44 by 30, placed at x 315, and the label ends 32 points before it, at a width of
  // 283.
  EXPECT_EQ(button->x(), 375 - 60);
  EXPECT_EQ(label->geometry().topLeft(), QPoint(16, 16));
  EXPECT_EQ(label->width(), button->x() - 32);
  // Listening stays disabled until the typed words match the tune's length.
  EXPECT_FALSE(button->isEnabled());
  // The typed words start under the tune's words and fit without scrolling.
  commitInput(field(), "天青色等烟雨");
  EXPECT_NEAR(field()->x() + field()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
              16 + wordsWidth, 2);
  field()->setCursorPosition(0);
  EXPECT_NEAR(field()->x() + field()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 16, 2);
  EXPECT_EQ(field()->y(), 16 + label->height() + 8);
  EXPECT_EQ(field()->height(), static_cast<int>(std::ceil(QFontMetricsF(field()->font()).lineSpacing())));
  EXPECT_EQ(view_->height(), field()->y() + field()->height() + 16);
  EXPECT_EQ(view_->bottomLine()->geometry(), QRect(16, field()->y() + field()->height(), wordsWidth, 1));
  // The button is centred vertically on the finished height.
  EXPECT_EQ(button->y(), (view_->height() - 30) / 2);
  EXPECT_TRUE(button->isEnabled());
}

TEST_F(LyricEditViewTest, LongWordsWrapAndMakeTheViewTaller) {
  view_->setUpWithLyric(lyricLine("一"));
  const int oneLine = view_->height();
  // Forty copies of one character cannot fit on one line, so the label wraps to at least two lines
  // and the view grows.
  view_->setUpWithLyric(lyricLine(QString(40, QChar(0x4E00))));
  EXPECT_GT(view_->lyricLabel()->height(), 2 * QFontMetricsF(view_->lyricLabel()->font()).height() - 1);
  EXPECT_GT(view_->height(), oneLine);
  EXPECT_LE(view_->editTextField()->width(), view_->lyricLabel()->width());
}

TEST_F(LyricEditViewTest, TypedWordsGreyOutTheTunesWordsTheyCover) {
  struct Case {
    QString typed;
    int darkCharacters;
    bool listenEnabled;
  };
  const std::vector<Case> cases = {
      {"", 0, false},      {"你好", 2, false},       {"你好世界", 4, true},
      {"ab好世", 4, true}, {"你好世界啊", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    auto lyric = lyricLine("一二三四");
    view_->setUpWithLyric(lyric);
    field()->clear();
    commitInput(field(), c.typed);
    EXPECT_EQ(lyric->draft.value_or(""), c.typed);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(view_->lyricLabel()->textColorAt(i), i < c.darkCharacters ? kDarkGrey : kLightGrey) << i;
    }
    EXPECT_EQ(view_->listenBtn()->isEnabled(), c.listenEnabled);
  }
}

TEST_F(LyricEditViewTest, CompletionTransitionsAreReportedOnceEach) {
  auto lyric = lyricLine("一二三");
  view_->setUpWithLyric(lyric);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> reports;
    bool hasEdit;
  };
  const std::vector<Step> steps = {
      {"two characters", [&] { typeEach(field(), "我们"); }, {}, false},
      {"the last one", [&] { typeEach(field(), "唱"); }, {"complete", "finish"}, true},
      {"delete one", [&] { QTest::keyClick(field(), Qt::Key_Backspace); }, {"uncomplete"}, false},
      {"delete another", [&] { QTest::keyClick(field(), Qt::Key_Backspace); }, {}, false},
      {"retype both", [&] { typeEach(field(), "们唱"); }, {"complete", "finish"}, true},
      {"a Latin letter on top", [&] { commitInput(field(), "a"); }, {"uncomplete"}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(delegate_.taken(), step.reports);
    EXPECT_EQ(view_->hasEdit(), step.hasEdit);
    EXPECT_EQ(view_->hasEdit(), lyric->hasEdit());
  }
}

TEST_F(LyricEditViewTest, ALineWithStoredWordsReportsCompleteOnceWithoutMovingOn) {
  // Stored words of the right length report complete but not finish, so the editor does not move
  // on to the next line.
  view_->setUpWithLyric(lyricLine("一二三", "我们唱"));
  EXPECT_EQ(delegate_.taken(), std::vector<std::string>{"complete"});
  EXPECT_TRUE(view_->hasEdit());
  EXPECT_EQ(field()->text(), "我们唱");
  EXPECT_TRUE(view_->listenBtn()->isEnabled());

  // Shown again: already complete, nothing more to say.
  view_->setUpWithDraft("我们唱");
  EXPECT_TRUE(delegate_.taken().empty());
  // Words of the right length but not Chinese: listenable, not complete.
  view_->setUpWithLyric(lyricLine("一二", "ab"));
  EXPECT_TRUE(delegate_.taken().empty());
  EXPECT_FALSE(view_->hasEdit());
  EXPECT_TRUE(view_->listenBtn()->isEnabled());
}

TEST_F(LyricEditViewTest, AutoCompleteFillsOnlyALineWithoutWords) {
  auto empty = lyricLine("一二三");
  view_->setUpWithLyric(empty);
  // An empty line takes the tune's own words as its draft and reports complete; a line that
  // already has words keeps them and reports nothing.
  view_->autoCompleteWithLyric(empty);
  EXPECT_EQ(empty->draft, "一二三");
  EXPECT_EQ(field()->text(), "一二三");
  EXPECT_EQ(delegate_.taken(), std::vector<std::string>{"complete"});

  auto written = lyricLine("一二三", "我们");
  view_->setUpWithLyric(written);
  view_->autoCompleteWithLyric(written);
  EXPECT_EQ(written->draft, "我们");
  EXPECT_EQ(field()->text(), "我们");
  EXPECT_TRUE(delegate_.taken().empty());
}

TEST_F(LyricEditViewTest, ALoneSpaceOrLineFeedIsRefusedButAPasteIsNot) {
  auto lyric = lyricLine("一二三");
  view_->setUpWithLyric(lyric);
  typeEach(field(), "我");
  QTest::keyClick(field(), Qt::Key_Space);
  // A single space or line feed is dropped whether typed or committed; a longer commit that
  // contains a space is kept and stored in the draft.
  commitInput(field(), " ");
  commitInput(field(), "\n");
  EXPECT_EQ(field()->text(), "我");
  commitInput(field(), "们 唱");
  EXPECT_EQ(field()->text(), "我们 唱");
  EXPECT_EQ(lyric->draft, "我们 唱");
}

TEST_F(LyricEditViewTest, ReturnAsksForTheNextLineAndListenIsReported) {
  view_->setUpWithLyric(lyricLine("一二", "我们"));
  // Discards the complete report from setting up the stored words, so only Return's report is
  // checked.
  delegate_.taken();
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(delegate_.taken(), std::vector<std::string>{"finish"});
  tunora::test::click(view_->listenBtn());
  EXPECT_EQ(delegate_.taken(), std::vector<std::string>{"listen"});
}

TEST_F(LyricEditViewTest, ATapFocusesTheFieldAndTheLineUnderItTurnsAccentWhileEditing) {
  view_->setUpWithLyric(lyricLine("一二三"));
  // Samples one pixel of the line under the field to read its drawn colour.
  const auto lineColour = [&] { return view_->bottomLine()->grab().toImage().pixelColor(1, 0); };
  view_->resignFirstResponder();
  EXPECT_EQ(lineColour(), kLightGrey);
  // A tap well inside the view but outside the field still gives the field focus.
  QTest::mouseClick(view_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
  ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
  EXPECT_EQ(lineColour(), kAccent);
  view_->resignFirstResponder();
  EXPECT_FALSE(field()->hasFocus());
  EXPECT_EQ(lineColour(), kLightGrey);
}

class RecordingHeaderDelegate : public QVLyricEditProgressViewDelegate {
 public:
  void changeSinger() override { ++changes; }
  int changes = 0;
};

TEST(LyricEditProgressView, ShowsTheSingerWithALinkAndTheCountInAccent) {
  QVLyricEditProgressView header(QRect(0, 0, 375, 44));
  RecordingHeaderDelegate delegate;
  header.setDelegate(&delegate);
  // Twelve of thirty lines done for the given singer's name.
  header.setUpWithProgress(12, 30, "小鱼");
  header.show();

  const auto* progress = header.progressLabel();
  EXPECT_EQ(progress->text(), "已完成 12/30");
  for (int i = 0; i < progress->text().size(); ++i) {
    // In the progress text, characters 4 and 5 are the done count "12"; only those are in the
    // accent colour.
    EXPECT_EQ(progress->textColorAt(i), i == 4 || i == 5 ? kAccent : kLightGrey) << i;
  }
  EXPECT_EQ(progress->x() + progress->width(), 375 - 16);
  EXPECT_EQ(progress->height(), 44);
  auto* title = header.titleLabel();
  EXPECT_EQ(title->text(), "歌手/小鱼  切换");
  // In the title, index 7 begins the link in the accent colour, while index 3 is part of the
  // singer's name in grey.
  EXPECT_EQ(title->textColorAt(7), kAccent);
  EXPECT_EQ(title->textColorAt(3), kLightGrey);
  // The title runs from x 16 up to 24 points before the progress label, whose right edge is at
  // 359.
  EXPECT_EQ(title->geometry(), QRect(16, 0, progress->x() - 24, 44));
  EXPECT_EQ(header.palette().color(QPalette::Window), QColor(235, 241, 241));

  // The link answers on the next turn of the main loop, the singer's name not at all.
  QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, title->rectForRange({3, 1}).center().toPoint());
  // Only the second click, on the link, counts, and its answer arrives after a turn of the main
  // loop, so no change is counted yet.
  QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, title->rectForRange({7, 1}).center().toPoint());
  EXPECT_EQ(delegate.changes, 0);
  ASSERT_TRUE(waitUntil([&] { return delegate.changes == 1; }));

  // A longer count keeps the right edge and shrinks the title.
  header.setUpWithProgress(123, 456, "小鱼");
  // With "123", indices 4 to 6 are the count: index 6 is accent and the slash at 7 is grey.
  EXPECT_EQ(progress->textColorAt(6), kAccent);
  EXPECT_EQ(progress->textColorAt(7), kLightGrey);
  EXPECT_EQ(progress->x() + progress->width(), 375 - 16);
  EXPECT_EQ(title->width(), progress->x() - 24);
}

}  // namespace
