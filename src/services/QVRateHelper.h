#pragma once

#include "platform/ui/ScreenController.h"

#include <QPointer>
#include <QString>

// Counts, per application version, the songs played and the songs published,
// and offers the rating prompt with its feedback mail. The counts live in the
// user defaults only, so clearing those starts them afresh. Used on the main
// thread.
class QVRateHelper {
 public:
  static inline const QString kPlayCountKey = QStringLiteral("QVAppVersionPlayCountKey");
  static inline const QString kSongCountKey = QStringLiteral("QVAppVersionSongCountKey");
  static inline const QString kRatingKey = QStringLiteral("QVAppVersionRatingKey");

  // The helper of the running version, created on first use.
  static QVRateHelper& shared();

  // Reads the counts of `shortVersion` ("1.2.0") from the user defaults.
  explicit QVRateHelper(const QString& shortVersion);

  void addPlayCount();
  void addSongCount();
  // Whether to show the prompt now; answering yes marks it shown.
  bool shouldShowRateAlert();
  void showRateAlertFromVC(platform::ui::ScreenController* vc);
  // Opens a feedback mail, or says that no mail program is set up.
  void feedback();

  const QString& currentVersion() const { return currentVersion_; }
  quint64 playCount() const { return storedCount(kPlayCountKey); }
  quint64 songCount() const { return storedCount(kSongCountKey); }
  platform::ui::ScreenController* vc() const { return vc_; }

  // The feedback mail as a mailto: URL.
  QUrl feedbackMailUrl() const;
  QUrl storeUrl() const;

 private:
  quint64 storedCount(const QString& key) const;
  void storeCount(const QString& key, quint64 count, bool belowThreshold);

  QString shortVersion_;
  QString currentVersion_;
  QPointer<platform::ui::ScreenController> vc_;
};
