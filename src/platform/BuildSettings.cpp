/*
 * Loads the build settings from a JSON file and then from the environment. A table pairs each JSON
 * key with a setter for one member. For each row, load applies the file's value first and then any
 * environment variable, so the variable wins. current() keeps the result in a function-local
 * static built on first use.
 */
#include "platform/BuildSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <functional>
#include <mutex>

// Q_INIT_RESOURCE has to be used outside any namespace, so it is wrapped here. It registers the
// compiled-in resources that readSettingsFile opens.
static void initBuildSettingsResource() { Q_INIT_RESOURCE(platform_resources); }

namespace platform {
namespace {

struct Field {
  const char* name;
  std::function<void(BuildSettings&, const QString&)> assign;
};

// The member pointer is a template argument, so each lambda captures nothing and one call makes
// one table row.
template <QString BuildSettings::*member>
Field textField(const char* name) {
  return {name, [](BuildSettings& settings, const QString& value) { settings.*member = value; }};
}

template <int BuildSettings::*member>
Field numberField(const char* name) {
  return {name, [](BuildSettings& settings, const QString& value) {
            bool ok = false;
            const int number = value.toInt(&ok);
            // Text that is not a whole number is ignored and the earlier value stays. For example,
            // TUNORA_WINDOW_WIDTH=wide keeps the file's width, or the default 375.
            if (ok) settings.*member = number;
          }};
}

// A BuildSettings member with no row here is never read from the file or the environment.
const std::vector<Field>& fields() {
  static const std::vector<Field> all = {
      textField<&BuildSettings::apiBaseUrl>("apiBaseUrl"),
      textField<&BuildSettings::apiKey>("apiKey"),
      textField<&BuildSettings::apiSecret>("apiSecret"),
      textField<&BuildSettings::appVersion>("appVersion"),
      textField<&BuildSettings::bundleIdentifier>("bundleIdentifier"),
      textField<&BuildSettings::webBaseUrl>("webBaseUrl"),
      textField<&BuildSettings::userAgreementUrl>("userAgreementUrl"),
      textField<&BuildSettings::pictureBucket>("pictureBucket"),
      textField<&BuildSettings::mediaBucket>("mediaBucket"),
      textField<&BuildSettings::uploadHost>("uploadHost"),
      textField<&BuildSettings::analyticsKey>("analyticsKey"),
      textField<&BuildSettings::analyticsCollectorUrl>("analyticsCollectorUrl"),
      textField<&BuildSettings::crashCollectionUrl>("crashCollectionUrl"),
      textField<&BuildSettings::storeIdentifier>("storeIdentifier"),
      textField<&BuildSettings::feedbackAddress>("feedbackAddress"),
      textField<&BuildSettings::wechatAppKey>("wechatAppKey"),
      textField<&BuildSettings::wechatAppSecret>("wechatAppSecret"),
      textField<&BuildSettings::qqAppKey>("qqAppKey"),
      textField<&BuildSettings::weiboAppKey>("weiboAppKey"),
      textField<&BuildSettings::weiboShareUrl>("weiboShareUrl"),
      numberField<&BuildSettings::windowWidth>("windowWidth"),
      numberField<&BuildSettings::windowHeight>("windowHeight"),
  };
  return all;
}

QJsonObject readSettingsFile(const QString& path) {
  initBuildSettingsResource();
  QFile file(path.isEmpty() ? QStringLiteral(":/tunora/settings.json") : path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Malformed JSON or a top-level array both give an empty object, which leaves only the defaults
  // and the environment.
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

QString BuildSettings::environmentName(const QString& name) {
  QString result = QStringLiteral("TUNORA_");
  for (const QChar c : name) {
    // Each capital letter gets an underscore in front of it: "qqAppKey" gives "TUNORA_QQ_APP_KEY",
    // and two capitals in a row are split, so "apiURL" gives "TUNORA_API_U_R_L".
    if (c.isUpper()) result += QLatin1Char('_');
    result += c.toUpper();
  }
  return result;
}

BuildSettings BuildSettings::load(const QString& path) {
  const QJsonObject file = readSettingsFile(path);
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  BuildSettings settings;
  for (const Field& field : fields()) {
    const QString name = QString::fromLatin1(field.name);
    const QJsonValue value = file.value(name);
    if (value.isString()) field.assign(settings, value.toString());
    // A JSON number is passed on as text so that the same setter parses it. A number given for a
    // text field is stored as its digits, so appVersion 3 becomes "3".
    if (value.isDouble()) field.assign(settings, QString::number(value.toInt()));
    const QString variable = environmentName(name);
    // contains() is true even for a variable set to an empty value. That empties a text field, but
    // leaves a number field as it was.
    if (environment.contains(variable)) field.assign(settings, environment.value(variable));
  }
  return settings;
}

const BuildSettings& BuildSettings::current() {
  // TUNORA_SETTINGS_FILE names another settings file in place of the built-in one.
  static const BuildSettings settings = load(qEnvironmentVariable("TUNORA_SETTINGS_FILE"));
  return settings;
}

}  // namespace platform
