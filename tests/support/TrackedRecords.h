#pragma once

// The analytics records the app wrote to its local log (no collector is set
// in tests).

#include "UiTestHelpers.h"
#include "platform/AnalyticsClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace tunora::test {

// The analytics records named `name` so far, oldest first.
inline std::vector<QJsonObject> trackedRecords(const QString& name) {
  std::vector<QJsonObject> found;
  QFile file(platform::AnalyticsClient::shared().logFilePath());
  if (!file.open(QIODevice::ReadOnly)) return found;
  while (!file.atEnd()) {
    const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
    if (record.value(QStringLiteral("name")).toString() == name) found.push_back(record);
  }
  return found;
}

// Waits for the analytics record `name` and returns its parameters; a
// failure of the test when none came.
inline QJsonObject waitForTracked(const QString& name) {
  EXPECT_TRUE(waitUntil([&] { return !trackedRecords(name).empty(); })) << "no record " << name.toStdString();
  const auto records = trackedRecords(name);
  return records.empty() ? QJsonObject{} : records.back().value(QStringLiteral("parameters")).toObject();
}

// Waits for a record `name` beyond the first `seen` and returns the newest
// one's parameters; a failure of the test when none came.
inline QJsonObject waitForTrackedAfter(const QString& name, std::size_t seen) {
  std::vector<QJsonObject> records;
  EXPECT_TRUE(waitUntil([&] { return (records = trackedRecords(name)).size() > seen; }))
      << "no new record " << name.toStdString();
  return records.size() > seen ? records.back().value(QStringLiteral("parameters")).toObject()
                               : QJsonObject{};
}

}  // namespace tunora::test
