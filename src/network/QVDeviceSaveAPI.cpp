/*
 * Builds the POST "device" registration. It always sends the device key, the app version, a fixed
 * channel and a platform description, and adds the push token when one is set; the answer maps to
 * one QVDeviceModel.
 */
#include "network/QVDeviceSaveAPI.h"

#include "model/QVDeviceModel.h"
#include "network/QVAPISettings.h"
#include "platform/DeviceInfo.h"

QVAPIParams QVDeviceSaveAPI::params() const {
  using platform::DeviceInfo;
  // "system" joins the model name, the system name and the system version. For example, model
  // "X1", system "OS" and version "5" render as "X1,OS 5".
  QVAPIParams params{
      {QStringLiteral("deviceKey"), DeviceInfo::vendorIdentifier()},
      {QStringLiteral("version"), QVAPISettings::current().appVersion},
      {QStringLiteral("channel"), QStringLiteral("App Store")},
      {QStringLiteral("system"),
       QStringLiteral("%1,%2 %3")
           .arg(DeviceInfo::modelName(), DeviceInfo::systemName(), DeviceInfo::systemVersion())},
  };
  if (token) params.emplace(QStringLiteral("token"), *token);
  return params;
}

QVMappedClass QVDeviceSaveAPI::mappedClass() const { return QVMappedClass::of<QVDeviceModel>(); }
