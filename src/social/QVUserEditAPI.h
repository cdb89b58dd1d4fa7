#pragma once

#include "network/QVBaseAPI.h"

// PUT "user/<_id>": changes the user's profile and answers the user. Only
// the fields that are set go out ("gender" when not 0).
class QVUserEditAPI : public QVBaseAPI {
 public:
  std::optional<QString> _id;
  std::optional<QString> nickname;
  std::optional<QString> intro;
  quint64 gender = 0;
  std::optional<QString> avatarPath;     // storage key of the portrait
  std::optional<QString> backgroudPath;  // storage key of the background, spelled as the server spells it

  QVRequestMethod requestMethod() const override { return QVRequestMethodPUT; }
  QString apiPath() const override;
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
