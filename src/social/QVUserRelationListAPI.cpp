/*
 * Builds one relation-list request: the path comes from QVUserAPI::userPath with userId and the
 * subclass's relation(), the query from the order, limit and page fields, and the reply maps to an
 * array of QVUserModel.
 */
#include "social/QVUserRelationListAPI.h"

#include "model/QVUserModel.h"
#include "network/QVUserAPI.h"
#include "social/QVAPIParamsBuilder.h"

QString QVUserRelationListAPI::apiPath() const { return QVUserAPI::userPath(userId, relation()); }

QVAPIParams QVUserRelationListAPI::params() const {
  return QVAPIParamsBuilder()
      .text(QStringLiteral("orderBy"), orderBy)
      .number(QStringLiteral("limit"), limit)
      .number(QStringLiteral("page"), page)
      .build();
}

QVMappedClass QVUserRelationListAPI::mappedClass() const { return QVMappedClass::of<QVUserModel>(); }
