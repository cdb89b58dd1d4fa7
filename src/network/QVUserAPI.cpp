/*
 * Gives the user endpoint its model class, and builds user paths with the id escaped as one path
 * segment.
 */
#include "network/QVUserAPI.h"

#include "model/QVUserModel.h"
#include "network/QVAPIHelper.h"

QVMappedClass QVUserAPI::mappedClass() const { return QVMappedClass::of<QVUserModel>(); }

QString QVUserAPI::userPath(const std::optional<QString>& id, QStringView action) {
  return QStringLiteral("user/") + QVAPIHelper::encodePathSegment(id.value_or(QString())) + action.toString();
}
