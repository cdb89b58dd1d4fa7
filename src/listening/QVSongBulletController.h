#pragma once

#include "listening/QVBulletBuckets.h"
#include "listening/QVBulletSender.h"
#include "listening/QVFooterInputView.h"
#include "listening/QVSongPlayerView.h"
#include "network/QVRequestGroup.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

// The song page's bullet comments: the on/off switch kept in the user
// defaults, the loaded buckets that the player's overlay reads, loading a
// 30-second block, and sending a bullet with its echo on the overlay. The
// page owns it next to the player view and the input bar it serves; it is
// the player view's data source and the bar's delegate. Main thread only.
class QVSongBulletController : public QObject,
                               public QVSongPlayerViewDataSource,
                               public QVFooterInputViewDelegate {
  Q_OBJECT
 public:
  static inline const QString kBulletCloseKey = QStringLiteral("QVSongPlayerBulletCloseKey");
  static inline const QString kSendEvent = QStringLiteral("song_bullet.send");
  static inline const QString kShowEvent = QStringLiteral("song_bullet.show");
  static inline const QString kHideEvent = QStringLiteral("song_bullet.hide");
  static inline const QString kSentText = QStringLiteral("弹幕发送成功喵~");
  static inline const QString kNotSentText = QStringLiteral("弹幕发送失败 >.<");
  static constexpr quint64 kBlockSeconds = 30;
  static constexpr quint64 kBlockLimit = 500;
  // The echo of a sent bullet flies a little later than where it was written.
  static constexpr double kEchoDelayMilliseconds = 5000;

  // True when a send may go on; otherwise the gate shows its own screen.
  using SignInGate = std::function<bool()>;

  QVSongBulletController(QString songId, QVSongPlayerView* playerView, QVFooterInputView* inputView,
                         SignInGate signInGate, QObject* parent = nullptr);
  ~QVSongBulletController() override;

  // The switch as the user left it; on when never touched.
  static bool storedIsBulletOpen();
  // On: runs the overlay and loads the block of the current time. Off: clears
  // the overlay (the buckets stay). Either way the state is stored.
  void setIsBulletOpen(bool open);
  // The bar button: flips the switch and reports it.
  void bulletBtnPressed();
  // Loads the block of the player's current time into the buckets; nothing
  // while bullets are off. The page calls it after each slider drag.
  void loadBullets();

  // The time the bullet being written belongs to, in milliseconds: taken when
  // the input gets the focus, and shown in its placeholder.
  void recordBulletTimepoint();
  double bulletTimepoint() const { return bulletTimepoint_; }

  const QVBulletBuckets* preparedBullets() override;
  bool isBulletOpen() override { return isBulletOpen_; }
  // Sends `content` (after the sign-in gate) at the recorded time point;
  // blank content is not sent, nor anything while a bullet is on its way.
  void sendBulletWithContent(const QString& content) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void merge(const std::vector<std::shared_ptr<QVBulletModel>>& bullets);
  void showEcho(std::shared_ptr<QVBulletModel> bullet);

  QString songId_;
  QPointer<QVSongPlayerView> playerView_;
  QPointer<QVFooterInputView> inputView_;
  SignInGate signInGate_;
  bool isBulletOpen_ = false;
  std::unique_ptr<QVBulletBuckets> preparedBullets_;
  double bulletTimepoint_ = 0;
  QVBulletSender sender_;
  // Last: answers stop before the rest goes.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
