#pragma once

#include "network/QVAPIParams.h"

#include <optional>

// Fills request parameters the way the app's requests send them: a missing
// text and a number of 0 are left out, numbers go as decimal text.
class QVAPIParamsBuilder {
 public:
  QVAPIParamsBuilder& text(const QString& key, const std::optional<QString>& value) {
    if (value) params_.insert_or_assign(key, *value);
    return *this;
  }
  QVAPIParamsBuilder& number(const QString& key, quint64 value) {
    if (value != 0) params_.insert_or_assign(key, QString::number(value));
    return *this;
  }
  QVAPIParams build() const { return params_; }

 private:
  QVAPIParams params_;
};
