#pragma once

#include "screens/QVBaseVC.h"
#include "social/QVUserEditView.h"

#include <QPointer>

#include <memory>

class QVProfileCompletion;
namespace platform::ui {
class ScrollView;
}

// "/user/:userId/edit": profile completion. Asks for a portrait, a nickname
// and a gender and has them sent (QVProfileCompletion), which stores the
// answer as the signed-in user with `isNew` cleared even when the screen is
// closed first. The form always starts empty and always updates the
// signed-in user.
class QVUserEditVC : public QVBaseVC, public QVUserEditViewDelegate {
  Q_OBJECT
 public:
  explicit QVUserEditVC(QObject* parent = nullptr);

  platform::ui::ScrollView* keyboardAvoidingScrollView();
  // Made on first use (again, empty, after a memory warning).
  QVUserEditView* userInfoEditView();

  // Whether a nickname follows the rule: 1 to 16 ASCII letters or digits,
  // kana, Hangul or CJK ideographs up to U+9FBF.
  static bool isValidNickname(const QString& nickname);

  void submit();
  void backBtnClick();
  // An upload and update are under way; "确认" waits for them.
  bool isSubmitting() const;

  // What sends the profile; the shared one unless set. It must outlive the screen.
  void setProfileCompletion(QVProfileCompletion& completion) { completion_ = &completion; }

  QString pageView() const override { return QStringLiteral("login.flow_fill.info_view"); }

  // QVUserEditViewDelegate
  void uploadPortraitButtonClick(QVUserEditView& view) override;

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

 private:
  void pickPortrait(bool fromCamera);

  QPointer<platform::ui::ScrollView> keyboardAvoidingScrollView_;
  QPointer<QVUserEditView> userInfoEditView_;
  QVProfileCompletion* completion_;
};
