#pragma once

#include "screens/QVBaseListViewModel.h"

#include <QString>

#include <optional>

class QVTuneModel;

// The paged list of tunes behind the tune picker's tabs and the tune
// search. Pages of 20; a search-mode model with no keyword loads nothing.
class QVTuneListViewModel : public QVBaseListViewModel {
 public:
  bool isSearch = false;
  std::optional<QString> keyword;
  std::optional<QString> orderBy;
  quint64 difficulty = 0;  // 0 = any

  void loadData() override;
  void loadMoreData() override;

  // The tune at `index`, or nullptr past the end.
  std::shared_ptr<QVTuneModel> tuneAt(std::size_t index) const;

 private:
  void sendPage(PageKind kind);
};
