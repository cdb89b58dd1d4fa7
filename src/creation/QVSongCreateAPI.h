#pragma once

#include "network/QVBaseAPI.h"

#include <optional>

// POST "song": publishes a song; answers the new QVSongModel. Each parameter
// is sent only when set (an empty text is set).
class QVSongCreateAPI : public QVBaseAPI {
 public:
  std::optional<QString> _name;
  std::optional<QString> intro;
  std::optional<QString> coverPath;
  std::optional<QString> audioPath;
  std::optional<QString> lrc;
  std::optional<QString> tuneId;
  std::optional<QString> singerId;
  std::optional<QString> eventId;

  QVRequestMethod requestMethod() const override { return QVRequestMethodPOST; }
  QString apiPath() const override { return QStringLiteral("song"); }
  QVAPIParams params() const override;
  QVMappedClass mappedClass() const override;
};
