#pragma once

#include <QByteArray>
#include <QString>

namespace tunora::test {

// A 16-bit mono PCM WAV file holding a 440 Hz tone of `seconds`.
QByteArray sineWave(double seconds, int sampleRate = 44100);

// Writes sineWave(seconds) to `path`; false when the file cannot be written.
bool writeSineWave(const QString& path, double seconds);

}  // namespace tunora::test
