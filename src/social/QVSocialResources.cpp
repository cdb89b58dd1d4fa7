/*
 * Registers the social image and country resources once. On first request it reads the country
 * list from the bundled property list. If the file cannot be opened or the list cannot be read,
 * the list is empty, and that empty list is kept for the rest of the run.
 */
#include "social/QVSocialResources.h"

#include "platform/PropertyList.h"

#include <QFile>

#include <mutex>

static void initSocialResources() {
  Q_INIT_RESOURCE(social_images);
  Q_INIT_RESOURCE(country);
}

void QVSocialResources::load() {
  static std::once_flag loaded;
  std::call_once(loaded, initSocialResources);
}

const std::vector<QVSocialResources::Country>& QVSocialResources::countries() {
  static const std::vector<Country> list = [] {
    // The resource must be registered before the file can be opened.
    load();
    std::vector<Country> read;
    QFile file(QStringLiteral(":/country.plist"));
    if (!file.open(QIODevice::ReadOnly)) return read;
    for (auto& entry : platform::readPropertyListArray(file.readAll())
                           .value_or(std::vector<platform::PropertyListDictionary>{})) {
      read.push_back({entry[QStringLiteral("name")], entry[QStringLiteral("code")]});
    }
    return read;
  }();
  return list;
}
