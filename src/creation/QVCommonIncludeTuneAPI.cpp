/*
 * Builds the request parameters from the two optional names through addParam, and maps the answer
 * to QVSuccessModel.
 */
#include "creation/QVCommonIncludeTuneAPI.h"

#include "model/QVSuccessModel.h"

QVAPIParams QVCommonIncludeTuneAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("tuneName"), tuneName);
  addParam(params, QStringLiteral("singerName"), singerName);
  return params;
}

QVMappedClass QVCommonIncludeTuneAPI::mappedClass() const { return QVMappedClass::of<QVSuccessModel>(); }
