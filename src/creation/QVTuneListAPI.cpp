/*
 * Builds the query parameters of the tune-list request from its filter and paging fields, and maps
 * each element of the answer's array onto a QVTuneModel.
 */
#include "creation/QVTuneListAPI.h"

#include "model/QVTuneModel.h"

QVAPIParams QVTuneListAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("keyword"), keyword);
  addParam(params, QStringLiteral("orderBy"), orderBy);
  addParam(params, QStringLiteral("difficulty"), difficulty);
  addParam(params, QStringLiteral("limit"), limit);
  addParam(params, QStringLiteral("page"), page);
  return params;
}

QVMappedClass QVTuneListAPI::mappedClass() const { return QVMappedClass::of<QVTuneModel>(); }
