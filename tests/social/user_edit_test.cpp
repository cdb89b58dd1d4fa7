/*
 * Tests the profile edit screen that completes a new account: the nickname rule, the portrait
 * source sheet, the gender buttons, the order of the form's checks, and submission, which uploads
 * the portrait to a loopback storage server and then sends one PUT for the signed-in user.
 * FakePicker replaces the shared image picker and answers each pick at once with a set result. The
 * fixture wires a QVProfileCompletion to an uploader aimed at the storage server and gives it to
 * each opened edit screen, so a submission can be watched after the screen is gone. Each test
 * finds an upload token served by the API server.
 */
#include "LoopbackStorageServer.h"
#include "SocialScreenFixture.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ScrollView.h"
#include "services/QVQiniuUploadHelper.h"
#include "social/QVProfileCompletion.h"
#include "social/QVUserEditVC.h"

#include <QLineEdit>

using platform::ui::AlertController;
using platform::ui::ImagePicker;
using platform::ui::NavigationController;
using tunora::test::ApiReply;
using tunora::test::click;
using tunora::test::LoopbackStorageServer;
using tunora::test::waitUntil;

namespace {

// At most 16 characters: 16 letters pass, 17 letters or 17 ideographs fail; U+9FBF passes and
// U+9FC0 fails. Spaces, punctuation, emoji and fullwidth Latin are refused.
TEST(NicknameRule, TakesLettersDigitsKanaHangulAndIdeographsUpTo16) {
  struct Case {
    QString nickname;
    bool valid;
  };
  const Case cases[] = {
      {"阿青abc", true},
      {"あいうエオ", true},
      {"한글닉네임", true},
      {"ㄱㄴㄷ", true},                // compatibility jamo
      {QString(QChar(0x1100)), true},  // Hangul jamo
      {"ㇰㇱ", true},                  // katakana extension
      {QString(QChar(0x9FBF)), true},
      {QString(QChar(0x9FC0)), false},
      {"abcdefghijklmnop", true},
      {"abcdefghijklmnopq", false},
      {"一二三四五六七八九十一二三四五六七", false},
      {"", false},
      {"阿 青", false},
      {" 阿青", false},
      {"阿青!", false},
      {"阿青😀", false},
      {"ＡＢＣ", false},
  };
  for (const Case& entry : cases)
    EXPECT_EQ(QVUserEditVC::isValidNickname(entry.nickname), entry.valid) << entry.nickname.toStdString();
}

// Hands out a fixed result for every pick, and says whether a camera exists.
class FakePicker : public ImagePicker {
 public:
  // The photo library always counts as available; the camera only when hasCamera is set.
  bool isSourceTypeAvailable(SourceType sourceType) const override {
    return sourceType == SourceType::PhotoLibrary || hasCamera;
  }
  // completion runs before pick returns, so the screen gets the result at once; an empty result
  // acts as a cancelled pick.
  void pick(platform::ui::ScreenController&, const Request& request, Completion completion) override {
    requests.push_back(request);
    completion(result);
  }
  bool hasCamera = false;
  std::optional<Result> result;
  std::vector<Request> requests;
};

// QImage compares pixels, so two pictures of the same colour compare equal.
QImage picture(QColor color) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

class UserEditTest : public tunora::test::SocialScreenTest {
 protected:
  // storage_ is declared before uploader_, so its url() exists when the uploader is built;
  // completion_ is built after both and gets the finished uploader.
  UserEditTest() : storage_("upload-token"), uploader_(storage_.url()) {
    ImagePicker::setShared(picker_);
    server.reply("GET", "common/upload_token", ApiReply::envelope("upload-token"));
  }
  ~UserEditTest() override { ImagePicker::setShared(nullptr); }

  // Each opened edit screen gets the fixture's completion object.
  QVUserEditVC* openEdit(const QString& route = "/user/u42/edit") {
    stack_ = present(route);
    if (stack_ == nullptr) return nullptr;
    auto* edit = qobject_cast<QVUserEditVC*>(stack_->topScreen());
    if (edit != nullptr) edit->setProfileCompletion(completion_);
    return edit;
  }
  // Chooses "相册" or "拍照" in the portrait sheet.
  void choosePortraitSource(QVUserEditVC& edit, const QString& action) {
    // The wait ends once the sheet is shown in a window, not merely created.
    click(edit.userInfoEditView()->uploadPortraitButton());
    AlertController* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      sheet = qobject_cast<AlertController*>(stack_->presentedScreen());
      return sheet != nullptr && sheet->isViewInWindow();
    }));
    EXPECT_EQ(sheet->style(), AlertController::Style::ActionSheet);
    QStringList titles;
    for (const auto& entry : sheet->actions()) titles << entry.title;
    // Exactly three actions, in this order.
    EXPECT_EQ(titles, QStringList({"取消", "相册", "拍照"}));
    const QPointer<AlertController> shown(sheet);
    click(tunora::test::findByText(sheet->view(), action));
    // The action runs once the sheet has gone.
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
  }
  // Gender is set by clicking, so the form's own selection logic runs.
  void fillForm(QVUserEditVC& edit, const QString& nickname, quint64 gender) {
    edit.userInfoEditView()->setPortraitImage(picture(Qt::red));
    edit.userInfoEditView()->nicknameTextField()->insert(nickname);
    if (gender == 1) click(edit.userInfoEditView()->manButton());
    if (gender == 2) click(edit.userInfoEditView()->womanButton());
  }
  // Counts every PUT received; in these tests only profile updates use PUT.
  std::size_t updates() const {
    std::size_t count = 0;
    for (const auto& request : server.received()) count += request.method == "PUT" ? 1 : 0;
    return count;
  }

  std::shared_ptr<FakePicker> picker_ = std::make_shared<FakePicker>();
  LoopbackStorageServer storage_;
  QVQiniuUploadHelper uploader_;
  QVProfileCompletion completion_{uploader_};
  NavigationController* stack_ = nullptr;
};

// A fresh screen has no portrait, an empty nickname and gender 0, and its form sits in the
// keyboard-avoiding scroll view's content.
TEST_F(UserEditTest, StartsEmptyWithItsTitleAndButtons) {
  signIn("u42", true);
  QVUserEditVC* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  QVUserEditView* form = edit->userInfoEditView();
  EXPECT_TRUE(form->portraitImage().isNull());
  EXPECT_EQ(form->nickname(), "");
  EXPECT_EQ(form->gender(), 0u);
  EXPECT_EQ(form->uploadPortraitButton()->text(), "上传头像");
  EXPECT_EQ(tunora::test::shownText(edit->navigationItem().rightItem()), "确认");
  EXPECT_EQ(form->parentWidget(), edit->keyboardAvoidingScrollView()->contentView());
}

// Each press shows only the first unmet check, in the order portrait, nickname, gender, and none
// sends a request or an upload.
TEST_F(UserEditTest, ChecksRunInOrderAndSendNothing) {
  signIn("u42", true);
  QVUserEditVC* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  QVUserEditView* form = edit->userInfoEditView();
  tapRightBarButton(*edit);
  EXPECT_TRUE(waitForOverlay("请上传头像"));
  form->setPortraitImage(picture(Qt::blue));
  tapRightBarButton(*edit);
  EXPECT_TRUE(waitForOverlay("昵称不合规范"));
  form->nicknameTextField()->insert("阿青abc");
  tapRightBarButton(*edit);
  EXPECT_TRUE(waitForOverlay("请选择性别"));
  EXPECT_EQ(server.receivedCount(), 0u);
  EXPECT_TRUE(storage_.uploads().empty());
}

// Tapping man twice keeps man selected, woman then moves the selection, and any gender other than
// 1 or 2 selects neither.
TEST_F(UserEditTest, GenderButtonsSelectOneAndStaySelected) {
  QVUserEditView form;
  struct Step {
    void (QVUserEditView::*tap)();
    quint64 gender;
  };
  for (const Step& step : {Step{&QVUserEditView::manButtonClick, 1}, Step{&QVUserEditView::manButtonClick, 1},
                           Step{&QVUserEditView::womanButtonClick, 2}}) {
    (form.*step.tap)();
    EXPECT_EQ(form.gender(), step.gender);
    EXPECT_EQ(form.manButton()->isSelected(), step.gender == 1);
    EXPECT_EQ(form.womanButton()->isSelected(), step.gender == 2);
  }
  form.setGender(7);
  EXPECT_FALSE(form.manButton()->isSelected() || form.womanButton()->isSelected());
}

// Only an edited image becomes the portrait. With no camera the picker is not called, so requests
// stay at 3; with one, it asks for the front camera.
TEST_F(UserEditTest, PickedSquareBecomesThePortraitAndOtherPicksChangeNothing) {
  signIn("u42", true);
  QVUserEditVC* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  QVUserEditView* form = edit->userInfoEditView();

  // Original first, edited second; the edited image here is null.
  picker_->result = ImagePicker::Result{picture(Qt::green), QImage()};
  choosePortraitSource(*edit, "相册");
  ASSERT_EQ(picker_->requests.size(), 1u);
  EXPECT_EQ(picker_->requests[0].sourceType, ImagePicker::SourceType::PhotoLibrary);
  EXPECT_TRUE(picker_->requests[0].allowsEditing);
  EXPECT_TRUE(form->portraitImage().isNull()) << "no edited image, no portrait";

  picker_->result = ImagePicker::Result{picture(Qt::green), picture(Qt::yellow)};
  choosePortraitSource(*edit, "相册");
  EXPECT_EQ(form->portraitImage(), picture(Qt::yellow));
  EXPECT_EQ(form->uploadPortraitButton()->text(), "") << "the portrait fills the circle";

  picker_->result.reset();
  choosePortraitSource(*edit, "相册");
  EXPECT_EQ(form->portraitImage(), picture(Qt::yellow)) << "a cancelled pick keeps it";

  choosePortraitSource(*edit, "拍照");
  EXPECT_TRUE(waitForOverlay("没有可用的相机"));
  EXPECT_EQ(picker_->requests.size(), 3u) << "no picker without a camera";

  picker_->hasCamera = true;
  picker_->result = ImagePicker::Result{picture(Qt::green), picture(Qt::cyan)};
  choosePortraitSource(*edit, "拍照");
  ASSERT_EQ(picker_->requests.size(), 4u);
  EXPECT_EQ(picker_->requests[3].sourceType, ImagePicker::SourceType::Camera);
  EXPECT_EQ(picker_->requests[3].cameraDevice, ImagePicker::CameraDevice::Front);
  EXPECT_EQ(form->portraitImage(), picture(Qt::cyan));
}

// The update goes to the signed-in u42 though the route names someone else, and the session token
// and expiry survive an answer that carries neither.
TEST_F(UserEditTest, CompletionUploadsUpdatesOnceAndKeepsTheSession) {
  const auto stored = signIn("u42", true, "session-7");
  // The answer carries neither the token nor the session's end.
  ApiReply slowAnswer =
      ApiReply::envelope({{"_id", "u42"}, {"nickname", "阿青abc"}, {"gender", 2}, {"isNew", true}});
  // The 300 ms delay keeps the update running while the second press lands.
  slowAnswer.delay = std::chrono::milliseconds(300);
  server.reply("PUT", "user/u42", slowAnswer);
  QVUserEditVC* edit = openEdit("/user/someone-else/edit");
  ASSERT_NE(edit, nullptr);
  fillForm(*edit, "阿青abc", 1);
  // Clicked after fillForm chose man, so the gender sent is 2.
  click(edit->userInfoEditView()->womanButton());
  tapRightBarButton(*edit);
  ASSERT_TRUE(waitUntil([&] { return updates() == 1; }));
  tapRightBarButton(*edit);
  ASSERT_TRUE(dismissed());
  EXPECT_EQ(updates(), 1u) << "a second press while one runs sends nothing";
  ASSERT_EQ(storage_.uploads().size(), 1u);

  const auto put = server.received().back();
  EXPECT_EQ(put.path, "user/u42") << "always the signed-in user";
  EXPECT_EQ(put.param("nickname"), "阿青abc");
  EXPECT_EQ(put.param("gender"), "2");
  EXPECT_EQ(put.param("avatarPath"), storage_.uploads()[0].key.toStdString());
  // Fields that were not edited are not sent at all.
  EXPECT_FALSE(put.param("intro") || put.param("backgroudPath"));

  const auto user = QVUserModel::currentUser();
  ASSERT_NE(user, nullptr);
  // isNew ends false even though the answer carries true.
  EXPECT_FALSE(user->isNew);
  EXPECT_EQ(user->token, "session-7");
  EXPECT_EQ(user->expire, stored->expire);
  EXPECT_EQ(user->nickname, "阿青abc");
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateSignedIn);
}

// Error 3001 shows its message and keeps the form filled; the next press uploads again, and a
// storage 500 then stops before a second PUT, leaving the profile incomplete.
TEST_F(UserEditTest, FailuresKeepTheFormAndTheNextPressUploadsAgain) {
  signIn("u42", true);
  server.reply("PUT", "user/u42", ApiReply::envelope(nullptr, 3001, std::string("昵称已被占用")));
  QVUserEditVC* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  fillForm(*edit, "阿青", 1);
  tapRightBarButton(*edit);
  ASSERT_TRUE(waitForOverlay("昵称已被占用"));
  EXPECT_FALSE(edit->isSubmitting());
  EXPECT_EQ(edit->userInfoEditView()->nickname(), "阿青");

  storage_.answerWith(500, "{}");
  tapRightBarButton(*edit);
  ASSERT_TRUE(waitUntil([&] { return !edit->isSubmitting(); }));
  EXPECT_EQ(storage_.uploads().size(), 2u) << "each press uploads anew";
  EXPECT_EQ(updates(), 1u);
  EXPECT_FALSE(overlayStatus().isEmpty()) << "the upload failure is shown";
  EXPECT_EQ(stack_->topScreen(), edit);
  EXPECT_EQ(QVUserModel::loginState(), QVUserModel::LoginStateProfileIncomplete);
}

// Closed while its update is on its way: the profile is completed all the
// same, so the account is no longer new, and the spinner goes.
TEST_F(UserEditTest, ClosingTheScreenWhileItUpdatesStillCompletesTheProfile) {
  signIn("u42", true, "session-7");
  tunora::test::HeldReply answer(ApiReply::envelope({{"_id", "u42"}, {"nickname", "阿青"}, {"isNew", true}}));
  server.reply("PUT", "user/u42", answer.responder());
  QVUserEditVC* edit = openEdit();
  ASSERT_NE(edit, nullptr);
  // The QPointer lets the test see the screen destroyed after it closes.
  const QPointer<QVUserEditVC> screen(edit);
  fillForm(*edit, "阿青", 1);
  tapRightBarButton(*edit);
  ASSERT_TRUE(waitUntil([&] { return updates() == 1; }));
  click(edit->navigationItem().leftItem());
  ASSERT_TRUE(dismissed());
  ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
  // The completion object, not the closed screen, still holds the running submission.
  EXPECT_TRUE(completion_.isSubmitting());

  answer.release();
  // Waits up to ten seconds for the submission to finish after release.
  ASSERT_TRUE(waitUntil([&] { return !completion_.isSubmitting(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(waitUntil([] { return QVUserModel::loginState() == QVUserModel::LoginStateSignedIn; }));
  EXPECT_EQ(QVUserModel::currentUser()->nickname, "阿青");
  EXPECT_EQ(QVUserModel::currentUser()->token, "session-7");
  EXPECT_TRUE(waitUntil([] { return !platform::ui::ProgressOverlay::isShowing(); }));
}

}  // namespace
