/*
 * Builds the singer list request's parameters from its six fields through addParam and maps each
 * element of the answered array to QVSingerModel.
 */
#include "creation/QVSingerListAPI.h"

#include "model/QVSingerModel.h"

QVAPIParams QVSingerListAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("keyword"), keyword);
  addParam(params, QStringLiteral("ownerId"), ownerId);
  addParam(params, QStringLiteral("type"), type);
  addParam(params, QStringLiteral("orderBy"), orderBy);
  addParam(params, QStringLiteral("limit"), limit);
  addParam(params, QStringLiteral("page"), page);
  return params;
}

QVMappedClass QVSingerListAPI::mappedClass() const { return QVMappedClass::of<QVSingerModel>(); }
