#pragma once

#include "network/QVBaseAPI.h"

// GET "notification": one page of the signed-in user's notices, an array of
// QVNotificationModel. Each parameter goes only when set and not 0, so the
// first page carries no "page".
class QVNotificationListAPI : public QVBaseAPI {
 public:
  std::optional<QString> orderBy;
  quint64 limit = 0;
  quint64 page = 0;

  QString apiPath() const override { return QStringLiteral("notification"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }
};

// POST "notification/<notificationId>/read": marks one notice read.
class QVNotificationReadAPI : public QVBaseAPI {
 public:
  std::optional<QString> notificationId;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override;
  QVMappedClass mappedClass() const override;
};

// POST "notification/read_all": marks every notice read; answers success.
class QVNotificationReadAllAPI : public QVBaseAPI {
 public:
  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("notification/read_all"); }
  QVMappedClass mappedClass() const override;
};
