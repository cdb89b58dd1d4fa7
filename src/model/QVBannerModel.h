#pragma once

#include "model/QVModelFields.h"

// One home-page banner of the "common/config" answer.
class QVBannerModel : public QVModel<QVBannerModel> {
 public:
  static constexpr const char* kClassName = "QVBannerModel";

  std::optional<QString> imageUrl;
  std::optional<QString> link;  // a route of the app or a web address

  static constexpr auto fields() {
    return std::make_tuple(QVField{"imageUrl", &QVBannerModel::imageUrl},
                           QVField{"link", &QVBannerModel::link});
  }
};
