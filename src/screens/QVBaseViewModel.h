#pragma once

#include "model/QVBaseModel.h"
#include "network/QVRequestGroup.h"
#include "screens/QVViewModelScreen.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QVBaseAPI;

// The state behind a page about one object (a song, tune, singer, event or
// user). Its screen owns it through a std::shared_ptr; the view model sends
// the request, keeps the answer in `object` and tells the screen when the
// load has ended. Its state is written on the main thread only (builds with
// thread checks, ci among them, stop the program at a write elsewhere): its
// request group delivers the answers there. Any thread may read
// it. The screen's finishLoadingData runs
// once per loaded object, on the main thread (see QVViewModelScreen). The
// view model's requests are cancelled when it is destroyed.
class QVBaseViewModel : public std::enable_shared_from_this<QVBaseViewModel> {
 public:
  QVBaseViewModel() = default;
  QVBaseViewModel(const QVBaseViewModel&) = delete;
  QVBaseViewModel& operator=(const QVBaseViewModel&) = delete;
  virtual ~QVBaseViewModel() = default;

  // Sends the request for the object, unless one is under way.
  virtual void loadData() = 0;

  // The screen told when loading ends; held weakly.
  void setBaseListVC(QVViewModelScreen* screen);
  QVWeakScreen baseListVC() const;

  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool loading);

  std::shared_ptr<QVBaseModel> object() const;
  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::dynamic_pointer_cast<T>(object());
  }
  void setObject(std::shared_ptr<QVBaseModel> object);

 protected:
  // Sets isLoading unless it is set already; false then, and the caller
  // does nothing.
  bool beginLoading();
  // Sends `api` for the object: on success isLoading is cleared, the
  // mapped model becomes `object` and the screen is told; on failure only
  // isLoading is cleared. Both on the main thread, and not at all once this
  // view model is gone.
  void sendObjectRequest(const std::shared_ptr<QVBaseAPI>& api);
  // Sends `api` as one of this view model's requests, cancelled with it. Its
  // handlers run on the main thread, and only while this view model lives.
  void sendRequest(const std::shared_ptr<QVBaseAPI>& api) { requests_.send(api); }

 private:
  std::atomic<bool> isLoading_{false};
  mutable std::mutex mutex_;
  QVWeakScreen screen_;
  std::shared_ptr<QVBaseModel> object_;

  // Last, so that it cancels the requests first when the view model goes.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};
