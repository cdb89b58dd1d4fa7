#pragma once

#include "network/QVBaseAPI.h"

// "user/<id>": one user, mapped to a QVUserModel.
class QVUserAPI : public QVBaseAPI {
 public:
  std::optional<QString> _id;

  QString apiPath() const override { return userPath(_id); }
  QVMappedClass mappedClass() const override;

  // "user/<id>" followed by `action`. The id is escaped: it may come from an
  // opened link, and must not reach another path.
  static QString userPath(const std::optional<QString>& id, QStringView action = {});
};
