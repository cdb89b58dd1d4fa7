#pragma once

#include "screens/QVBaseListViewModel.h"

#include <QString>

#include <optional>

// The configuration list under `key` (the home page's banners under
// "index_banner"). Shows the cached banners first and keeps them when the
// network fails. One page only.
class QVCommonConfigViewModel : public QVBaseListViewModel {
 public:
  // Set before loadData.
  std::optional<QString> key;

  void loadData() override;
};
