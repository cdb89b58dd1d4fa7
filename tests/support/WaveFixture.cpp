/*
 * Builds a 16-bit mono PCM WAV file in memory: a 44-byte RIFF header, then a 440 Hz sine of peak
 * 8000. writeSineWave saves those bytes to a file.
 */
#include "WaveFixture.h"

#include <QDataStream>
#include <QFile>

#include <cmath>
#include <numbers>

namespace tunora::test {

QByteArray sineWave(double seconds, int sampleRate) {
  // Rounds seconds × rate, so 0.5 s at 44100 Hz gives 22050 samples and 44100 data bytes.
  const auto samples = static_cast<quint32>(std::lround(seconds * sampleRate));
  const quint32 dataBytes = samples * 2;
  QByteArray wave;
  QDataStream out(&wave, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  // Counts everything after this field: 36 more header bytes, then the data.
  out << quint32(36 + dataBytes);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2)
      << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << dataBytes;
  for (quint32 i = 0; i < samples; ++i) {
    const double phase = 2.0 * std::numbers::pi * 440.0 * i / sampleRate;
    out << static_cast<qint16>(std::lround(8000.0 * std::sin(phase)));
  }
  return wave;
}

bool writeSineWave(const QString& path, double seconds) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray wave = sineWave(seconds);
  // A short write also counts as failure.
  return file.write(wave) == wave.size();
}

}  // namespace tunora::test
