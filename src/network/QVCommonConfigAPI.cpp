/*
 * Builds the "common/config" request, which sends "key" only when one is set and maps each element
 * of the array result to a QVBannerModel.
 */
#include "network/QVCommonConfigAPI.h"

#include "model/QVBannerModel.h"

QVAPIParams QVCommonConfigAPI::params() const {
  QVAPIParams params;
  if (key) params.emplace(QStringLiteral("key"), *key);
  return params;
}

QVMappedClass QVCommonConfigAPI::mappedClass() const { return QVMappedClass::of<QVBannerModel>(); }
