/*
 * Hands the store's draft list to the base list view model as one complete page, then tells the
 * list screen that loading has finished.
 */
#include "making/QVDraftListViewModel.h"

#include "making/QVDraftHelper.h"

QVDraftListViewModel::QVDraftListViewModel(QVDraftHelper& store) : store_(store) {}

QVDraftListViewModel::QVDraftListViewModel() : QVDraftListViewModel(QVDraftHelper::shared()) {}

void QVDraftListViewModel::loadData() {
  const auto& drafts = store_.drafts();
  setObjects(Objects(drafts.begin(), drafts.end()));
  setIsLoading(false);
  setIsEnd(true);
  baseListVC().finishLoadingData();
}
