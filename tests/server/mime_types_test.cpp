// The kinds of stored files: what they are served as, and which uploads a
// bucket takes.

#include "server/MimeTypes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace tunora::test {
namespace {

// Encodes a 4×4 green image with Qt in the given format, so the detection sees a real file header.
std::string pictureBytes(const char* format) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A 24-byte (0x18) ftyp box: size, "ftyp", a 4-byte major brand, 4 zero bytes, and "M4A isom" as
// further brands, followed by 64 zero bytes. brand must be exactly four characters to keep the box
// at 24 bytes.
std::string m4aBytes(const char* brand) {
  return std::string(
             "\0\0\0\x18"
             "ftyp",
             8) +
         brand + std::string("\0\0\0\0", 4) + "M4A isom" + std::string(64, '\0');
}

// A 16-byte RIFF/WAVE head up to the "fmt " chunk name, followed by zeros.
std::string wavBytes() { return std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(32, '\0'); }

// A 10-byte ID3 tag header, followed by zeros.
std::string mp3Bytes() { return std::string("ID3\x03\0\0\0\0\0\0", 10) + std::string(64, '\0'); }

// A ZIP local file header signature, followed by zeros.
std::string zipBytes() { return std::string("PK\x03\x04\x14\0\0\0", 8) + std::string(40, '\0'); }

TEST(ServedContentType, FollowsTheKeyElseTheContent) {
  struct Case {
    const char* what;
    std::string key;
    std::string content;
    std::string type;
  };
  // A key with a known extension decides the type. A key without one, under the "jpg/" prefix,
  // falls back to the content, so a PNG stored there is served as image/png. Text kinds carry a
  // UTF-8 charset.
  const Case cases[] = {
      {"a song", "m4a/1765.5/abc.m4a", m4aBytes("M4A "), "audio/mp4"},
      {"a backing track", "tune/bgm01/track.mp3", mp3Bytes(), "audio/mpeg"},
      {"a wave file, by its web name", "tune/t1/vocal.wav", wavBytes(), "audio/wav"},
      {"a seeded cover", "cover/c1.png", pictureBytes("PNG"), "image/png"},
      {"a seeded JPEG", "cover/c2.jpg", pictureBytes("JPG"), "image/jpeg"},
      {"an uploaded cover without extension", "jpg/1765.5/0123abc", pictureBytes("JPG"), "image/jpeg"},
      {"a PNG uploaded under a JPEG key", "jpg/1765.5/0456def", pictureBytes("PNG"), "image/png"},
      {"a voice library", "sound/s1/voice.zip", zipBytes(), "application/zip"},
      {"a notes file", "tune/n1/notes.txt", "60 0.5 1\n62 0.5 1\n", "text/plain; charset=utf-8"},
      {"a timed lyric text", "tune/l1/words.lrc", "[00:01.00]我们唱歌\n", "text/plain; charset=utf-8"},
      {"bytes of no known kind", "jpg/1/unknown", std::string("\x01\x02\x03\xfe\xff\x00", 6),
       "application/octet-stream"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  int index = 0;
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    // Stored files lie under names of their own; only the key tells the kind.
    const QString path = folder.filePath(QString::number(index++));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(entry.content.data(), static_cast<qint64>(entry.content.size()));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // handle() gives the open descriptor the content is read from. With -1, as in the check after
    // the loop, only the key can decide.
    EXPECT_EQ(server::contentTypeOf(entry.key, file.handle()), entry.type);
  }
  EXPECT_EQ(server::contentTypeOf("m4a/1/gone.m4a", -1), "audio/mp4")
      << "a file that cannot be read is named by its key";
}

// Picture uploads accept JPEG and PNG but not GIF. Song uploads accept an ftyp box of either brand
// but not WAV. Empty content passes neither check.
TEST(UploadedContent, EachBucketTakesItsOwnKind) {
  struct Case {
    const char* what;
    std::string content;
    bool picture;
    bool song;
  };
  const Case cases[] = {
      {"JPEG", pictureBytes("JPG"), true, false},
      {"PNG", pictureBytes("PNG"), true, false},
      {"GIF", std::string("GIF89a\x04\0\x04\0\0\0\0", 13), false, false},
      {"M4A", m4aBytes("M4A "), false, true},
      {"MP4 of another brand", m4aBytes("isom"), false, true},
      {"WAV", wavBytes(), false, false},
      {"text", "hello", false, false},
      {"nothing", "", false, false},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.what);
    EXPECT_EQ(server::isPictureContent(entry.content), entry.picture);
    EXPECT_EQ(server::isSongContent(entry.content), entry.song);
  }
}

}  // namespace
}  // namespace tunora::test
