/*
 * Keeps the paged list state of a list screen and drives its page requests. The flags are atomics
 * written on the main thread, while the array sits behind a mutex as a shared pointer to an
 * immutable vector; each list change copies it, edits the copy and swaps it in under the lock. A
 * page load starts with beginPage, sends its request with sendPageRequest and ends in finishPage
 * or failPage, which update the flags and tell the screen through baseListVC.
 */
#include "screens/QVBaseListViewModel.h"

#include "network/QVBaseAPI.h"
#include "platform/Dispatch.h"

#include <algorithm>

namespace {

bool containsEqual(QVBaseListViewModel::Objects::const_iterator first,
                   QVBaseListViewModel::Objects::const_iterator last, const QVBaseModel& object) {
  // Compares with isEqual, so equality is the models' own rather than pointer identity.
  return std::any_of(first, last,
                     [&](const QVBaseListViewModel::Object& present) { return present->isEqual(object); });
}

}  // namespace

QVBaseListViewModel::QVBaseListViewModel() : objects_(std::make_shared<const Objects>()) {}

void QVBaseListViewModel::loadData() {
  platform::assertMainThread("QVBaseListViewModel::loadData");
  page_ = 0;
  // isLoading stays set until finishPage, failPage or setIsLoading clears it.
  isLoading_ = true;
  isEnd_ = false;
}

void QVBaseListViewModel::loadMoreData() {
  platform::assertMainThread("QVBaseListViewModel::loadMoreData");
  isLoading_ = true;
}

void QVBaseListViewModel::setIsLoading(bool loading) {
  platform::assertMainThread("QVBaseListViewModel::setIsLoading");
  isLoading_ = loading;
}

void QVBaseListViewModel::setIsEnd(bool end) {
  platform::assertMainThread("QVBaseListViewModel::setIsEnd");
  isEnd_ = end;
}

void QVBaseListViewModel::setIsMemoryWarning(bool warning) {
  platform::assertMainThread("QVBaseListViewModel::setIsMemoryWarning");
  isMemoryWarning_ = warning;
}

void QVBaseListViewModel::setPage(quint64 page) {
  platform::assertMainThread("QVBaseListViewModel::setPage");
  page_ = page;
}

void QVBaseListViewModel::tryLoadMoreData() {
  // isMemoryWarning blocks further pages for as long as it stays set.
  if (isLoading_ || isEnd_ || isMemoryWarning_) return;
  loadMoreData();
}

void QVBaseListViewModel::setBaseListVC(QVViewModelScreen* screen) {
  platform::assertMainThread("QVBaseListViewModel::setBaseListVC");
  std::lock_guard lock(mutex_);
  // Taken under the lock because baseListVC may read it from any thread.
  screen_ = QVWeakScreen(screen);
}

QVWeakScreen QVBaseListViewModel::baseListVC() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

QVBaseListViewModel::Point QVBaseListViewModel::previousOffset() const {
  std::lock_guard lock(mutex_);
  return previousOffset_;
}

void QVBaseListViewModel::setPreviousOffset(Point offset) {
  platform::assertMainThread("QVBaseListViewModel::setPreviousOffset");
  std::lock_guard lock(mutex_);
  previousOffset_ = offset;
}

std::shared_ptr<const QVBaseListViewModel::Objects> QVBaseListViewModel::objects() const {
  std::lock_guard lock(mutex_);
  return objects_;
}

template <class Change>
void QVBaseListViewModel::changeObjects(Change change) {
  platform::assertMainThread("QVBaseListViewModel: a change of objects");
  std::lock_guard lock(mutex_);
  // The copy is made under the lock and replaces the array only when the change reports it did
  // something, so a no-op leaves the old array in place.
  auto changed = std::make_shared<Objects>(*objects_);
  if (change(*changed)) objects_ = std::move(changed);
}

void QVBaseListViewModel::setObjects(Objects objects) {
  platform::assertMainThread("QVBaseListViewModel::setObjects");
  // Null entries are dropped, and the new array is built before locking so the lock is held only
  // for the swap.
  std::erase(objects, nullptr);
  auto replacement = std::make_shared<const Objects>(std::move(objects));
  std::lock_guard lock(mutex_);
  objects_ = std::move(replacement);
}

void QVBaseListViewModel::addObject(Object object) {
  if (!object) return;
  changeObjects([&](Objects& objects) {
    objects.push_back(std::move(object));
    return true;
  });
}

void QVBaseListViewModel::addObjectsFromArray(const Objects& additions, bool removeDuplicate) {
  changeObjects([&](Objects& objects) {
    // New items are checked against the items present before this call
    // only, so equal items within one page both stay.
    const std::size_t presentCount = objects.size();
    for (const Object& addition : additions) {
      if (!addition) continue;
      // Recomputed each pass because push_back may reallocate and leave an earlier iterator
      // dangling.
      const auto presentEnd = objects.cbegin() + static_cast<std::ptrdiff_t>(presentCount);
      if (removeDuplicate && containsEqual(objects.cbegin(), presentEnd, *addition)) continue;
      objects.push_back(addition);
    }
    // Example: 3 present items and 2 additions that are both duplicates leave the size at 3, so
    // nothing is swapped in.
    return objects.size() != presentCount;
  });
}

void QVBaseListViewModel::insertObject(Object object, std::size_t index) {
  if (!object) return;
  changeObjects([&](Objects& objects) {
    // Example: with 4 items, index 4 appends and index 5 is ignored.
    if (index > objects.size()) return false;
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
    return true;
  });
}

void QVBaseListViewModel::removeObject(const Object& object) {
  if (!object) return;
  changeObjects([&](Objects& objects) {
    return std::erase_if(objects, [&](const Object& present) { return present->isEqual(*object); }) > 0;
  });
}

void QVBaseListViewModel::removeObjectsInRange(std::size_t location, std::size_t length) {
  changeObjects([&](Objects& objects) {
    if (location >= objects.size() || length == 0) return false;
    // Example: with 5 items, location 3 and length 10 erase items 3 and 4 only.
    const std::size_t end = location + std::min(length, objects.size() - location);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(location),
                  objects.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
  });
}

void QVBaseListViewModel::removeAllObjects() {
  changeObjects([](Objects& objects) {
    if (objects.empty()) return false;
    objects.clear();
    return true;
  });
}

bool QVBaseListViewModel::beginPage(PageKind kind) {
  platform::assertMainThread("QVBaseListViewModel::beginPage");
  bool idle = false;
  // Claims the load atomically: it fails when isLoading_ is already true, so two loads cannot
  // start together.
  if (!isLoading_.compare_exchange_strong(idle, true)) return false;
  if (kind == PageKind::First) {
    // Qualified so the base step runs, not a subclass override, which under the paging contract
    // itself calls beginPage and would recurse.
    QVBaseListViewModel::loadData();
  } else {
    QVBaseListViewModel::loadMoreData();
  }
  return true;
}

// The requests' group delivers on the main thread, where screens read the
// list, and only while this view model lives.
void QVBaseListViewModel::sendPageRequest(const std::shared_ptr<QVBaseAPI>& api, PageKind kind) {
  api->setCompletionHandler(
      [this, kind](const QVMappedResponse& result) { finishPage(itemsOf(result), kind); });
  api->setErrorHandler([this](const QVAPIError&) { failPage(); });
  sendRequest(api);
}

void QVBaseListViewModel::finishPage(const Objects& items, PageKind kind) {
  platform::assertMainThread("QVBaseListViewModel::finishPage");
  if (kind == PageKind::First) {
    setObjects(items);
  } else {
    addObjectsFromArray(items, /*removeDuplicate=*/true);
  }
  // isEnd follows this page alone: an empty page marks the end, so no further page is asked for.
  isEnd_ = items.empty();
  // page_ counts the pages received, so after the first page it is 1, the number the next request
  // asks for.
  ++page_;
  // Cleared last, so that a screen that sees loading end also sees the page.
  isLoading_ = false;
  baseListVC().finishLoadingData();
}

void QVBaseListViewModel::failPage() {
  platform::assertMainThread("QVBaseListViewModel::failPage");
  // A failure also ends paging, so scrolling will not retry; a new first-page load clears isEnd
  // again.
  isEnd_ = true;
  isLoading_ = false;
  baseListVC().finishLoadingData();
}

QVBaseListViewModel::Objects QVBaseListViewModel::itemsOf(const QVMappedResponse& result) {
  return result.models();
}
