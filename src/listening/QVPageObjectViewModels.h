#pragma once

#include "listening/QVPageObjectAPIs.h"
#include "listening/QVSongAPIs.h"
#include "screens/QVBaseViewModel.h"

#include <QString>

#include <optional>

// The one tune, singer or event behind a page. Nothing happens while a load
// is under way; a failed load keeps the object and tells the page nothing.
template <class API>
class QVPageObjectViewModel : public QVBaseViewModel {
 public:
  std::optional<QString> _id;

  void loadData() override {
    if (!beginLoading()) return;
    auto api = std::make_shared<API>();
    api->_id = _id;
    prepare(*api);
    sendObjectRequest(api);
  }

 protected:
  virtual void prepare(API& /*api*/) {}
};

class QVTuneViewModel : public QVPageObjectViewModel<QVTuneAPI> {};
class QVSingerViewModel : public QVPageObjectViewModel<QVSingerAPI> {};
class QVSongViewModel : public QVPageObjectViewModel<QVSongAPI> {};

// The event is shown from the cache first: the cached answer becomes the
// object at once, without telling the page (it shows with the page's next
// redraw), and the network answer replaces it.
class QVEventViewModel : public QVPageObjectViewModel<QVEventAPI> {
 protected:
  void prepare(QVEventAPI& api) override;
};
