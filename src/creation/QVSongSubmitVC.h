#pragma once

#include "creation/QVCreationScreen.h"
#include "creation/QVSongPublisher.h"
#include "screens/QVBaseVC.h"

#include <QPointer>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QVCreationFlow;
class QVSongModel;
namespace platform::ui {
class NavigationController;
}

// The submit screen ("/create.flow/song.submit/"): the song's name and an
// introduction; "发布" publishes the song being made through the creation
// flow, shows how that goes, and then shows the song's page on top of the
// first screen. The publication is the flow's: leaving the screen while it
// runs does not drop it, and its end is shown all the same. One press
// publishes at most one song: a press while a publication runs does nothing.
class QVSongSubmitVC : public QVBaseVC, public QVCreationScreen {
  Q_OBJECT
 public:
  static inline const QString kPageView = QStringLiteral("create.flow_fill.info_view");

  explicit QVSongSubmitVC(QObject* parent = nullptr);
  // Publishes through `flow`.
  explicit QVSongSubmitVC(std::shared_ptr<QVCreationFlow> flow, QObject* parent = nullptr);

  void submitBtnPressed();
  bool isLogin();

  QPlainTextEdit* titleTextView() const { return titleTextView_; }
  QPlainTextEdit* introTextView() const { return introTextView_; }
  const std::optional<QString>& imageUrl() const;
  const std::optional<QString>& mediaUrl() const;
  bool isCreating() const;
  QString pageView() const override { return kPageView; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  static void showProgress(const QVSongPublisher::Progress& progress);
  // Shown whether or not the screen is still there.
  static void showOutcome(const QPointer<platform::ui::NavigationController>& navigation,
                          const QVSongPublisher::Outcome& outcome);
  static void published(const QPointer<platform::ui::NavigationController>& navigation,
                        const std::shared_ptr<QVSongModel>& song);

  QPlainTextEdit* titleTextView_ = nullptr;
  QPlainTextEdit* introTextView_ = nullptr;
};
