#pragma once

#include "listening/QVBrowseCollectionVC.h"
#include "screens/QVBaseViewModel.h"

#include <memory>

class QVSongModel;

// The family of the tune, singer and event pages: one object (read by the
// id in the route) over its songs, 热门 (most played) and 最新 (newest).
// The create bar begins a new song with the page's object and stays
// disabled until that object is in, so the song never gets an empty choice.
class QVEntityPageVC : public QVBrowseCollectionVC {
  Q_OBJECT
 public:
  // The view model of the page's object, made on first use; its id is the
  // route's, read afresh each time.
  std::shared_ptr<QVBaseViewModel> objectViewModel();
  // The id the route carries.
  QString routeId() const;

  void finishLoadingData() override;

 protected:
  explicit QVEntityPageVC(QObject* parent = nullptr);
  ~QVEntityPageVC() override;

  // What a page of the family names.
  virtual QString routeParameterName() const = 0;
  virtual std::shared_ptr<QVBaseViewModel> makeObjectViewModel() const = 0;
  virtual void setObjectId(QVBaseViewModel& viewModel, const QString& id) const = 0;
  virtual void setListFilter(QVSongListViewModel& list, const QString& id) const = 0;
  virtual QString pageViewName() const = 0;
  // The object has loaded (main thread).
  virtual void didLoadObject() {}
  // Whether the create bar waits for the object.
  virtual bool createNeedsObject() const { return true; }

  QStringList tabTitles() const override;
  void configureSongList(QVSongListViewModel& list, int tab) override;
  void didLoadBrowseView() override;
  void releaseBrowseParts() override;

  // The refresh action of the tune and singer pages: the shown list and the object.
  void setRefreshOfListAndObject();
  // Pushes the song page with the listed song, and reports `event` with
  // "type" "hot" or "latest".
  void pushSongReporting(const std::shared_ptr<QVSongModel>& song, const QString& event);
  void pushRoute(const QString& route);

  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void enableCreateBar();

  std::shared_ptr<QVBaseViewModel> objectViewModel_;
};
