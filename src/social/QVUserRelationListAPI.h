#pragma once

#include "network/QVBaseAPI.h"

// GET "user/<userId>/followee" or ".../follower": one page of users, an
// array of QVUserModel. "orderBy" goes when set, "limit" and "page" when not
// 0, so the first page carries no "page".
class QVUserRelationListAPI : public QVBaseAPI {
 public:
  std::optional<QString> userId;
  quint64 limit = 0;
  quint64 page = 0;
  std::optional<QString> orderBy;

  QString apiPath() const override;
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
  QVMappingType mappingType() const override { return QVMappingTypeArray; }

 protected:
  // "/followee" or "/follower".
  virtual QStringView relation() const = 0;
};

// The users `userId` follows.
class QVUserFolloweeListAPI : public QVUserRelationListAPI {
 protected:
  QStringView relation() const override { return u"/followee"; }
};

// The users who follow `userId`.
class QVUserFollowerListAPI : public QVUserRelationListAPI {
 protected:
  QStringView relation() const override { return u"/follower"; }
};
