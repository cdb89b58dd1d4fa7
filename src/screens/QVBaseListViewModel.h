#pragma once

#include "model/QVBaseModel.h"
#include "network/QVRequestGroup.h"
#include "screens/QVViewModelScreen.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QVBaseAPI;
class QVMappedResponse;

// The state behind a paged list screen. Its state is written on the main
// thread only (builds with thread checks stop the program at a write
// elsewhere); any thread may read it. `objects` is never changed in place:
// every change puts a new array in its place, so a reader holds either the
// old or the new list.
//
// The paging contract of a request-backed list, as a subclass writes it:
//   void loadData() override {
//     if (!beginPage(PageKind::First)) return;   // nothing while loading
//     auto api = std::make_shared<QVSongListAPI>();
//     api->limit = kPageSize;
//     api->page = page();
//     sendPageRequest(api, PageKind::First);
//   }
// and likewise loadMoreData() with PageKind::Next. On success the page's
// items replace (first page) or are appended without duplicates (next page),
// `page` grows by one and `isEnd` tells whether the page was empty; on
// failure `isEnd` is set and the objects stay. Either way the screen is told
// finishLoadingData once, on the main thread (see QVViewModelScreen for what
// a screen can rely on). The answer is mapped on the request's worker thread
// and goes into the view model on the main thread.
//
// Requests sent with sendPageRequest or sendRequest belong to the view model:
// when it is destroyed they are cancelled, report nothing more and write no
// cache.
class QVBaseListViewModel : public std::enable_shared_from_this<QVBaseListViewModel> {
 public:
  using Object = std::shared_ptr<QVBaseModel>;
  using Objects = std::vector<Object>;
  struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };
  enum class PageKind { First, Next };

  static constexpr quint64 kPageSize = 20;

  QVBaseListViewModel();
  QVBaseListViewModel(const QVBaseListViewModel&) = delete;
  QVBaseListViewModel& operator=(const QVBaseListViewModel&) = delete;
  virtual ~QVBaseListViewModel() = default;

  // The base part of a first-page load: page 0, isLoading set, isEnd cleared.
  virtual void loadData();
  // The base part of a next-page load: isLoading set.
  virtual void loadMoreData();
  // loadMoreData, unless loading, at the end or after a memory warning.
  void tryLoadMoreData();

  // The list screen told when loading ends; held weakly.
  void setBaseListVC(QVViewModelScreen* screen);
  QVWeakScreen baseListVC() const;

  Point previousOffset() const;
  void setPreviousOffset(Point offset);

  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool loading);
  bool isEnd() const { return isEnd_; }
  void setIsEnd(bool end);
  // Set by the list screen on a memory warning; nothing clears it.
  bool isMemoryWarning() const { return isMemoryWarning_; }
  void setIsMemoryWarning(bool warning);
  // The 0-based number of the next page to request.
  quint64 page() const { return page_; }
  void setPage(quint64 page);

  // The list as it is now; later changes do not touch the returned array.
  // Hold the returned pointer while reading the array: a worker may replace
  // the list at any moment, and the pointer is what keeps this one alive.
  std::shared_ptr<const Objects> objects() const;
  template <class T>
  std::vector<std::shared_ptr<T>> objectsAs() const;
  void setObjects(Objects objects);

  // List operations; each replaces the whole array. Missing items (nullptr)
  // are never added.
  void addObject(Object object);
  void addObjectsFromArray(const Objects& objects, bool removeDuplicate = false);
  // Appends at index == count; does nothing beyond it.
  void insertObject(Object object, std::size_t index);
  // Removes every item equal to `object`.
  void removeObject(const Object& object);
  // Cut off at the end of the list; nothing when `location` is past it.
  void removeObjectsInRange(std::size_t location, std::size_t length);
  void removeAllObjects();

 protected:
  // Starts a page load unless one is under way (then false, and the caller
  // does nothing): sets isLoading and does the base part of loadData or
  // loadMoreData.
  bool beginPage(PageKind kind);
  // Sends `api` for the page under the paging contract.
  void sendPageRequest(const std::shared_ptr<QVBaseAPI>& api, PageKind kind);
  // Sends `api` as one of this view model's requests, cancelled with it. Its
  // handlers run on the main thread, and only while this view model lives.
  void sendRequest(const std::shared_ptr<QVBaseAPI>& api) { requests_.send(api); }
  // The paging contract's success and failure, for subclasses that get their
  // pages another way.
  void finishPage(const Objects& items, PageKind kind);
  void failPage();

  // The array items of a request's result.
  static Objects itemsOf(const QVMappedResponse& result);

 private:
  template <class Change>
  void changeObjects(Change change);

  std::atomic<bool> isLoading_{false};
  std::atomic<bool> isEnd_{false};
  std::atomic<bool> isMemoryWarning_{false};
  std::atomic<quint64> page_{0};

  mutable std::mutex mutex_;
  std::shared_ptr<const Objects> objects_;
  QVWeakScreen screen_;
  Point previousOffset_;

  // Last, so that it cancels the requests first when the view model goes.
  QVRequestGroup requests_{QVRequestGroup::Delivery::OnMainThread};
};

template <class T>
std::vector<std::shared_ptr<T>> QVBaseListViewModel::objectsAs() const {
  std::vector<std::shared_ptr<T>> typed;
  // Held in a local: the temporary of `*objects()` in the loop head would die
  // before the loop body, and a worker replacing the list would free it.
  const auto list = objects();
  for (const Object& object : *list) {
    if (auto cast = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(cast));
  }
  return typed;
}
