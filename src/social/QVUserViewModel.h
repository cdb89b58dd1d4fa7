#pragma once

#include "screens/QVBaseViewModel.h"

#include <QString>

#include <atomic>
#include <optional>

// Loads the user of a user page: the cached answer first (kept quietly), then
// the server's, which the page is told of.
class QVUserViewModel : public QVBaseViewModel {
 public:
  std::optional<QString> _id;

  void loadData() override;
  // The server has answered at least once.
  bool hasAnswer() const { return hasAnswer_; }

 private:
  std::atomic<bool> hasAnswer_{false};
};
