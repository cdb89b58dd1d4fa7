#pragma once

#include "screens/QVBaseListViewModel.h"

#include <QString>

#include <optional>

class QVSongModel;

// The paged list of songs behind every song grid. Each grid sets the filters
// it needs before the first load; unset filters are not sent, and "status"
// never is. Pages are 20 songs; a next page skips songs equal in every field
// to one already listed.
//
// Answers are applied on the main thread, so a grid reading the list never
// races the request that fills it.
class QVSongListViewModel : public QVBaseListViewModel {
 public:
  std::optional<QString> tuneId;
  std::optional<QString> singerId;
  std::optional<QString> keyword;
  std::optional<QString> ownerId;
  std::optional<QString> orderBy;
  std::optional<QString> eventId;
  std::optional<QString> tagName;

  void loadData() override;
  void loadMoreData() override;

  // The song at `index`, or nullptr past the end.
  std::shared_ptr<QVSongModel> songAt(std::size_t index) const;

 private:
  void sendPage(PageKind kind);
};
