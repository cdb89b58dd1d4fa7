/*
 * Builds each page object's path from its kind and escaped id, and names the model class each
 * answer is mapped into.
 */
#include "listening/QVPageObjectAPIs.h"

#include "model/QVEventModel.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"
#include "network/QVAPIHelper.h"

QString QVPageObjectAPI::apiPath() const {
  // A missing id gives an empty last segment.
  return kind() + QLatin1Char('/') + QVAPIHelper::encodePathSegment(_id.value_or(QString()));
}

QVMappedClass QVTuneAPI::mappedClass() const { return QVMappedClass::of<QVTuneModel>(); }

QVMappedClass QVSingerAPI::mappedClass() const { return QVMappedClass::of<QVSingerModel>(); }

QVMappedClass QVEventAPI::mappedClass() const { return QVMappedClass::of<QVEventModel>(); }
