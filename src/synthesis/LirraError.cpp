/*
 * Chooses the domain by the code: 0 means our own failure under tunora, and any other code keeps
 * FFmpeg's value.
 */
#include "synthesis/LirraError.h"

LirraError LirraError::fromAudio(const synthesis::AudioError& failure) {
  const QString description = QString::fromStdString(failure.message);
  if (failure.code == 0) return LirraError{kLirraErrorDomain, kExportFailed, description};
  return LirraError{QStringLiteral("FFmpeg"), failure.code, description};
}
