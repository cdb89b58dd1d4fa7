#pragma once

#include "screens/QVBaseListViewModel.h"

#include <QString>

#include <optional>

class QVSingerModel;

// The paged list of singers behind the singer picker. Pages of 20; the
// filters are sent when set.
class QVSingerListViewModel : public QVBaseListViewModel {
 public:
  std::optional<QString> keyword;
  std::optional<QString> ownerId;
  std::optional<QString> orderBy;

  void loadData() override;
  void loadMoreData() override;

  // The singer at `index`, or nullptr past the end.
  std::shared_ptr<QVSingerModel> singerAt(std::size_t index) const;
  // The position of `singer` in the list (by identity), or -1.
  int indexOf(const QVSingerModel* singer) const;

 private:
  void sendPage(PageKind kind);
};
