/*
 * Sends read marks for notices and keeps their local read flags and the stored user's notice count
 * in step with the service's answer. One function-local tracker, whose setter writes hasRead,
 * records each notice as its mark begins and is given the outcome when the answer comes.
 * MarkedNotices collects the ids one request covers so the answer applies to each; it is captured
 * by value in the answer callback, so a mark finishes without the list that made it.
 */
#include "social/QVNoticeReadMarks.h"

#include "model/QVUserModel.h"
#include "network/QVToggleChanges.h"
#include "platform/Dispatch.h"
#include "social/QVNotificationAPIs.h"
#include "social/QVNotificationModel.h"

#include <QString>

#include <variant>

namespace {

QVToggleChanges<QVNotificationModel>& readMarks() {
  static QVToggleChanges<QVNotificationModel> marks(
      [](QVNotificationModel& notice, bool read, bool, const std::monostate&) { notice.hasRead = read; });
  return marks;
}

// Saves the signed-in user with its notice count changed by `change`.
template <class Change>
void changeNoticeCount(Change change) {
  const auto user = QVUserModel::currentUser();
  // With no signed-in user there is no count to change.
  if (!user) return;
  user->noticeCount = change(user->noticeCount);
  QVUserModel::saveCurrentUser(user);
}

// The ids of the notices a mark covers, for its answer.
struct MarkedNotices {
  std::vector<QString> ids;

  void add(const std::shared_ptr<QVNotificationModel>& notice) {
    // The notice's current flag goes along so that a refused mark can put it back.
    readMarks().began(*notice->_id, notice, true, notice->hasRead);
    ids.push_back(*notice->_id);
  }
  void answered(QVChangeOutcome outcome) const {
    for (const QString& id : ids) readMarks().answered(id, true, outcome == QVChangeOutcome::Taken);
  }
};

}  // namespace

bool QVNoticeReadMarks::markRead(const std::shared_ptr<QVNotificationModel>& notice, OutcomeHandler outcome) {
  platform::requireMainThread("QVNoticeReadMarks::markRead");
  // False for a null notice, one already read, or one without an id.
  if (!notice || notice->hasRead || !notice->_id) return false;
  MarkedNotices marked;
  marked.add(notice);
  auto request = std::make_shared<QVNotificationReadAPI>();
  request->notificationId = notice->_id;
  // A taken mark lowers the count by one but never below 0, so a count of 0 stays 0 instead of
  // wrapping.
  sendUserChange(request, [marked, outcome](const QVChangeAnswer& answer) {
    marked.answered(answer.outcome);
    // On the main thread, so that marks lower the count one after another.
    if (answer.taken()) changeNoticeCount([](quint64 count) { return count > 0 ? count - 1 : quint64(0); });
    if (outcome) outcome(answer.outcome);
  });
  return true;
}

void QVNoticeReadMarks::markAllRead(const std::vector<std::shared_ptr<QVNotificationModel>>& shown,
                                    OutcomeHandler outcome) {
  platform::requireMainThread("QVNoticeReadMarks::markAllRead");
  MarkedNotices marked;
  for (const auto& notice : shown) {
    // Notices without an id are skipped locally; the request still covers them on the service.
    if (notice && notice->_id) marked.add(notice);
  }
  sendUserChange(
      std::make_shared<QVNotificationReadAllAPI>(),
      [marked, outcome](const QVChangeAnswer& answer) {
        marked.answered(answer.outcome);
        // Set to 0 rather than lowered by the number shown, since the request also covers notices
        // not shown.
        if (answer.taken()) changeNoticeCount([](quint64) { return quint64(0); });
        if (outcome) outcome(answer.outcome);
      },
      answerSaysSuccess);
}
