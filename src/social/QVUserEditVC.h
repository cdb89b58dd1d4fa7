#pragma once

#include "network/QVRequestGroup.h"
#include "social/QVUserEditView.h"
#include "ui/QVBaseVC.h"

#include <QPointer>

#include <memory>

class QVBaseAPI;
class QVQiniuUploadHelper;
struct QVAPIError;
namespace platform::ui {
class ScrollView;
}

// "/user/:userId/edit": profile completion. Asks for a portrait, a nickname
// and a gender, uploads the portrait, sends the three in one update and
// stores the answer as the signed-in user with `isNew` cleared. The form
// always starts empty and always updates the signed-in user.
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
  bool isSubmitting() const { return submitting_; }

  // The storage client the portrait goes through; the shared one unless set.
  void setUploadHelper(const QVQiniuUploadHelper* helper) { uploadHelper_ = helper; }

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
  void sendUpdate(const QString& avatarKey, const QString& nickname, quint64 gender);
  void submitFailed(const QString& reason);
  void submitFailed(const QString& reason, const QString& shown);
  void finish();

  QPointer<platform::ui::ScrollView> keyboardAvoidingScrollView_;
  QPointer<QVUserEditView> userInfoEditView_;
  const QVQiniuUploadHelper* uploadHelper_;
  bool submitting_ = false;
  // Cancelled when the screen goes.
  QVRequestGroup requests_;
};
