#pragma once

#include "model/QVFileModel.h"

// Posted on the main queue after every save (object: the saved user as
// std::shared_ptr<QVUserModel>) and every removal (no object) of the
// signed-in user.
inline constexpr const char* QVNotificationsSaveCurrentUser = "QVNotificationsSaveCurrentUser";
// Posted on the main queue, without object, after a follow or unfollow request
// succeeds; the signed-in user's followee counter follows them.
inline constexpr const char* QVNotificationsFollowUser = "QVNotificationsFollowUser";
inline constexpr const char* QVNotificationsUnFollowUser = "QVNotificationsUnFollowUser";

// A user, and also the signed-in user (then with `token` and `expire`).
// Two users are equal when their `_id`s are; nothing else is compared.
class QVUserModel : public QVModel<QVUserModel> {
 public:
  static constexpr const char* kClassName = "QVUserModel";

  bool isNew = false;
  std::optional<QString> _id;
  std::optional<QString> nickname;
  std::optional<QString> intro;
  quint64 status = 0;
  quint64 gender = 0;  // 1 man, 2 woman, anything else not set
  std::shared_ptr<QVFileModel> avatar;
  std::shared_ptr<QVFileModel> background;
  quint64 songCount = 0;
  double createTime = 0;
  double updateTime = 0;
  quint64 followerCount = 0;
  quint64 followeeCount = 0;
  bool hasFollowed = false;
  std::optional<QString> token;
  double expire = 0;
  quint64 noticeCount = 0;

  static constexpr auto fields() {
    using M = QVUserModel;
    return std::make_tuple(
        QVField{"isNew", &M::isNew}, QVField{"_id", &M::_id}, QVField{"nickname", &M::nickname},
        QVField{"intro", &M::intro}, QVField{"status", &M::status}, QVField{"gender", &M::gender},
        QVField{"avatar", &M::avatar}, QVField{"background", &M::background},
        QVField{"songCount", &M::songCount}, QVField{"createTime", &M::createTime},
        QVField{"updateTime", &M::updateTime}, QVField{"followerCount", &M::followerCount},
        QVField{"followeeCount", &M::followeeCount}, QVField{"hasFollowed", &M::hasFollowed},
        QVField{"token", &M::token}, QVField{"expire", &M::expire}, QVField{"noticeCount", &M::noticeCount});
  }

  bool isEqual(const QVBaseModel& other) const override;
  std::size_t hash() const override;

  // The sign-in gate.
  enum LoginState : int {
    LoginStateSignedOut = 1,  // no user, no token, or the session ends within 8 hours
    LoginStateProfileIncomplete = 2,
    LoginStateSignedIn = 3,
  };

  // The signed-in user store. The user lives in the user defaults under
  // "QVUser.currentUser" as JSON text without its token; the token lives only
  // in the credential store; a text stored before that, still holding the
  // token, gives it up to the credential store when it is read. The stored
  // form is read once; from then on the user is kept in memory, so reads
  // never wait, and changes reach the stored form on a thread of their own,
  // in order. Safe from any thread.

  // The signed-in user (a fresh object on every call), or nullptr when none
  // is stored or the stored text does not map.
  static std::shared_ptr<QVUserModel> currentUser();
  // Stores `user`; a user without a token takes the stored user's token.
  // Once the user is in the user defaults and its token in the credential
  // store, QVNotificationsSaveCurrentUser is posted on the main queue; a
  // token the credential store refuses is forgotten by then.
  static void saveCurrentUser(const std::shared_ptr<QVUserModel>& user);
  // Signs out locally: forgets the user and its token, then posts
  // QVNotificationsSaveCurrentUser with no object on the main queue.
  static void removeCurrentUser();
  // The next read takes the user from the stored form again, once the
  // changes made before are stored; for when the stored form was changed
  // behind the store's back. Replacing the shared credential store does the
  // same.
  static void reloadCurrentUser();
  // One of LoginState, worked out afresh from the stored user and the clock.
  static int loginState();
};
