/*
 * Tests WaveWriter::appendWaveSamples through the file it leaves, using a call protocol of start,
 * append and end. A start call (null samples, count 0, position 0) writes a 44-byte header sized
 * from the last argument, the total sample count. An append call passes samples, their count and
 * the position reached after them, and writes each sample twice as a stereo frame. A call whose
 * position equals the total ends the file. writer() returns a new writer per call, so successive
 * calls on separate objects for one path still build one file. Failures print to stdout, return 1
 * and stay visible through failed().
 */
#include "lirra_support.h"
#include "synthesis/WaveWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

using lirra::test::littleEndian;
using lirra::test::readAll;
using lirra::test::waveSamples;
using synthesis::WaveWriter;

class LirraWaveWriterTest : public ::testing::Test {
 protected:
  QString path() const { return folder.filePath("temp.wav"); }
  WaveWriter writer() const { return WaveWriter(path().toStdString()); }

  QTemporaryDir folder;
};

// Expected value of one little-endian header field at a byte offset.
struct HeaderField {
  int offset;
  int size;
  uint32_t value;  // for the text fields: their four bytes read as a number
};

// Reads four characters as a little-endian number so text fields compare like numeric ones.
uint32_t tag(const char (&text)[5]) { return littleEndian(QByteArray(text, 4), 0, 4); }

// For 44100 samples each frame is 2 channels × 2 bytes = 4 bytes, so data holds 176400 bytes and
// the RIFF size is 176400 + 36. Byte rate 176400, block align 4 and 16 bits follow from the same
// frame.
TEST_F(LirraWaveWriterTest, StartCallWritesTheHeaderForFourBytesPerScoreSample) {
  writer().appendWaveSamples(nullptr, 0, 0, 44100);
  const QByteArray file = readAll(path());
  ASSERT_EQ(file.size(), 44);
  const std::array<HeaderField, 13> fields{{
      {0, 4, tag("RIFF")},
      {4, 4, 176400 + 36},
      {8, 4, tag("WAVE")},
      {12, 4, tag("fmt ")},
      {16, 4, 16},
      {20, 2, 1},
      {22, 2, 2},
      {24, 4, 44100},
      {28, 4, 176400},
      {32, 2, 4},
      {34, 2, 16},
      {36, 4, tag("data")},
      {40, 4, 176400},
  }};
  for (const HeaderField& field : fields) {
    EXPECT_EQ(littleEndian(file, field.offset, field.size), field.value) << "offset " << field.offset;
  }
}

// Total 6, appended as 4 then 2 samples (positions 4 and 6). The data size is 6 × 4 = 24 and each
// value appears as left and right in call order.
TEST_F(LirraWaveWriterTest, EachSampleIsWrittenTwiceInCallOrder) {
  const std::array<int16_t, 4> first{1, -2, 32767, -32768};
  const std::array<int16_t, 2> second{300, -300};
  writer().appendWaveSamples(nullptr, 0, 0, 6);
  writer().appendWaveSamples(first.data(), 4, 4, 6);
  writer().appendWaveSamples(second.data(), 2, 6, 6);

  const QByteArray file = readAll(path());
  EXPECT_EQ(file.size(), 44 + 6 * 4);
  EXPECT_EQ(littleEndian(file, 40, 4), 6u * 4);
  const std::vector<int16_t> expected{1, 1, -2, -2, 32767, 32767, -32768, -32768, 300, 300, -300, -300};
  EXPECT_EQ(waveSamples(file), expected);
}

// Empty or negative counts and the end call leave only the header.
TEST_F(LirraWaveWriterTest, CallsWithoutSamplesAddNothing) {
  const std::array<int16_t, 2> samples{7, 8};
  writer().appendWaveSamples(nullptr, 0, 0, 10);
  writer().appendWaveSamples(samples.data(), 0, 0, 10);   // count 0
  writer().appendWaveSamples(samples.data(), -3, 0, 10);  // negative count
  writer().appendWaveSamples(nullptr, 0, 10, 10);         // the end call
  EXPECT_EQ(readAll(path()).size(), 44);
}

// A second start call truncates the earlier file and rewrites the header for total 1, whose data
// size is 1 × 4 = 4.
TEST_F(LirraWaveWriterTest, ANewStartReplacesTheOldFile) {
  const std::array<int16_t, 3> samples{5, 6, 7};
  writer().appendWaveSamples(nullptr, 0, 0, 3);
  writer().appendWaveSamples(samples.data(), 3, 3, 3);
  writer().appendWaveSamples(nullptr, 0, 0, 1);
  const QByteArray file = readAll(path());
  EXPECT_EQ(file.size(), 44);
  EXPECT_EQ(littleEndian(file, 40, 4), 4u);
}

// A total of zero at start creates no file at all.
TEST_F(LirraWaveWriterTest, AnEmptyScoreStartsNoFile) {
  writer().appendWaveSamples(nullptr, 0, 0, 0);
  EXPECT_FALSE(QFile::exists(path()));
}

// The folder does not exist, so opening fails. Both the start and the later append return 1, each
// printing its message, and failed() stays true.
TEST_F(LirraWaveWriterTest, FailuresArePrintedAnsweredWithOneAndKept) {
  WaveWriter unwritable(folder.filePath("missing-folder/temp.wav").toStdString());
  const std::array<int16_t, 1> sample{1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(unwritable.appendWaveSamples(nullptr, 0, 0, 1), 1);
  EXPECT_EQ(unwritable.appendWaveSamples(sample.data(), 1, 1, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n >> Error initilizing wave file \n >> Error writing to file ");
  EXPECT_TRUE(unwritable.failed());
}

// The second writer receives an append with no start call and must still report failure; the
// captured stdout is discarded.
TEST_F(LirraWaveWriterTest, AFullDiskIsAFailure) {
  // /dev/full opens but refuses every byte once the buffer is flushed.
  WaveWriter full("/dev/full");
  const std::array<int16_t, 4> samples{1, 2, 3, 4};
  testing::internal::CaptureStdout();
  full.appendWaveSamples(nullptr, 0, 0, 4);
  EXPECT_TRUE(full.failed());
  WaveWriter fullAfterStart("/dev/full");
  fullAfterStart.appendWaveSamples(samples.data(), 4, 4, 4);
  EXPECT_TRUE(fullAfterStart.failed());
  testing::internal::GetCapturedStdout();
}

// A full start, append and end sequence ends with header plus two frames and no failure.
TEST_F(LirraWaveWriterTest, AWrittenFileIsNoFailure) {
  WaveWriter written = writer();
  const std::array<int16_t, 2> samples{1, 2};
  written.appendWaveSamples(nullptr, 0, 0, 2);
  written.appendWaveSamples(samples.data(), 2, 2, 2);
  written.appendWaveSamples(nullptr, 0, 2, 2);
  EXPECT_FALSE(written.failed());
  EXPECT_EQ(QFileInfo(path()).size(), synthesis::kWaveHeaderSize + 2 * synthesis::kWaveBytesPerFrame);
}

}  // namespace
