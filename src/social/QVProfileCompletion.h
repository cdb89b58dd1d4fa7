#pragma once

#include "network/QVRequestGroup.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QVQiniuUploadHelper;
class QVUserModel;
struct QVAPIError;

// Completes the signed-in user's profile: uploads the portrait, sends the
// nickname, gender and portrait in one update and stores the answer as the
// signed-in user with `isNew` cleared. It outlives the profile screen, so
// closing the screen while it runs still completes the profile. One
// completion at a time; each tracks its end. Main thread only; the outcome
// comes on the main thread.
class QVProfileCompletion {
 public:
  struct Profile {
    QImage portrait;
    QString nickname;
    quint64 gender = 0;
  };
  struct Failure {
    QString reason;  // tracked
    QString shown;
  };
  // None once the completed profile is stored.
  using Outcome = std::optional<Failure>;
  using OutcomeHandler = std::function<void(const Outcome&)>;

  static QVProfileCompletion& shared();
  // `uploader` must outlive the completion.
  explicit QVProfileCompletion(const QVQiniuUploadHelper& uploader);
  QVProfileCompletion(const QVProfileCompletion&) = delete;
  QVProfileCompletion& operator=(const QVProfileCompletion&) = delete;

  // False, and nothing happens, while one runs.
  bool submit(Profile profile, OutcomeHandler outcome);
  bool isSubmitting() const { return submitting_; }

  // Tracks a profile that could not be completed, for `reason`.
  static void trackFailure(const QString& reason);

  // The answer as it is stored: no longer new, with the stored session
  // where the answer carries none, so completing never signs out.
  static std::shared_ptr<QVUserModel> completedUser(const std::shared_ptr<QVUserModel>& answer);

 private:
  void sendUpdate(const QString& avatarKey);
  void fail(const QString& reason, const QString& shown);
  void finish(const Outcome& outcome);

  const QVQiniuUploadHelper& uploader_;
  Profile profile_;
  OutcomeHandler outcome_;
  bool submitting_ = false;
  // Last, so that nothing more is delivered once the rest starts to go.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
