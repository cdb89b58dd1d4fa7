/*
 * Builds the request details for listing notices and for marking one notice or all of them read,
 * each naming the model class its answer is mapped into.
 */
#include "social/QVNotificationAPIs.h"

#include "model/QVSuccessModel.h"
#include "network/QVAPIHelper.h"
#include "social/QVAPIParamsBuilder.h"
#include "social/QVNotificationModel.h"

QVAPIParams QVNotificationListAPI::params() const {
  // An unset orderBy and a zero limit or page are left out of the parameters.
  return QVAPIParamsBuilder()
      .text(QStringLiteral("orderBy"), orderBy)
      .number(QStringLiteral("limit"), limit)
      .number(QStringLiteral("page"), page)
      .build();
}

QVMappedClass QVNotificationListAPI::mappedClass() const { return QVMappedClass::of<QVNotificationModel>(); }

// The id is escaped into one path segment.
QString QVNotificationReadAPI::apiPath() const {
  // Escaping keeps characters such as a slash in the id from adding path segments.
  return QStringLiteral("notification/") +
         QVAPIHelper::encodePathSegment(notificationId.value_or(QString())) + QStringLiteral("/read");
}

QVMappedClass QVNotificationReadAPI::mappedClass() const { return QVMappedClass::of<QVNotificationModel>(); }

QVMappedClass QVNotificationReadAllAPI::mappedClass() const { return QVMappedClass::of<QVSuccessModel>(); }
