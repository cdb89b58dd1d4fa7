/*
 * Turns each bullet request's fields into its parameter map and names QVBulletModel as the answer
 * type of both. Page, block and timepoint are always written with QString::number, while the other
 * fields go through addParam.
 */
#include "listening/QVBulletAPIs.h"

#include "listening/QVBulletModel.h"

QVAPIParams QVBulletListAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("songId"), songId);
  params.emplace(QStringLiteral("page"), QString::number(page));
  addParam(params, QStringLiteral("limit"), limit);
  params.emplace(QStringLiteral("block"), QString::number(block));
  return params;
}

QVMappedClass QVBulletListAPI::mappedClass() const { return QVMappedClass::of<QVBulletModel>(); }

QVAPIParams QVBulletCreateAPI::params() const {
  QVAPIParams params;
  addParam(params, QStringLiteral("songId"), songId);
  addParam(params, QStringLiteral("content"), content);
  params.emplace(QStringLiteral("timepoint"), QString::number(timepoint));
  return params;
}

QVMappedClass QVBulletCreateAPI::mappedClass() const { return QVMappedClass::of<QVBulletModel>(); }
