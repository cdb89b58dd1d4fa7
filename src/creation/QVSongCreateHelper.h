#pragma once

#include "model/QVFileModel.h"
#include "model/QVLrcHelper.h"
#include "model/QVSingerModel.h"
#include "model/QVTuneModel.h"

#include <QImage>
#include "platform/Dispatch.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVDownloadHelper;

// The state of one song being created, owned by its creation flow: the
// chosen tune and singer, the event it joins, the tune's timed lyric text,
// the user's lines, the mixed audio and the cover, and where the tune's and
// singer's files lie on disk. Main thread only.
//
// Setting a tune or singer whose files are missing downloads them at once
// on Wi-Fi, asks first on mobile data (refusing runs cancelBlock and drops
// every download) and does nothing offline. A downloaded voice library is
// unpacked into its folder and its archive removed; a library that fails to
// unpack keeps its archive and leaves no files in its folder.
//
// File places under the data folder:
//   tune/<bgm _id>/<bgm name>          the backing track
//   tune/<notes _id>/<notes name>      the notes file
//   sound/<sound _id>/inf.n, voice.n   the unpacked voice library
// Ids and names come from the server; a path is built only when each of
// them is a safe path segment, else there is no path (and nothing is
// written there).
class QVSongCreateHelper {
 public:
  // `downloads` must outlive this helper.
  explicit QVSongCreateHelper(QVDownloadHelper& downloads);
  ~QVSongCreateHelper();
  QVSongCreateHelper(const QVSongCreateHelper&) = delete;
  QVSongCreateHelper& operator=(const QVSongCreateHelper&) = delete;

  const std::shared_ptr<QVTuneModel>& tune() const { return tune_; }
  const std::shared_ptr<QVSingerModel>& singer() const { return singer_; }
  // Takes the tune and its lyric text and makes sure its files come; a
  // null tune is ignored.
  void setTune(std::shared_ptr<QVTuneModel> tune);
  // Takes the singer and makes sure its voice library comes; a null singer
  // is ignored.
  void setSinger(std::shared_ptr<QVSingerModel> singer);
  // Downloads the backing track, then the notes file.
  void downloadTune(const QVTuneModel& tune);
  // Downloads the voice library's archive and unpacks it.
  void downloadSinger(const QVSingerModel& singer);
  // Starts again the downloads of what the chosen tune and singer lack and
  // nothing fetches any more (picked offline, or a download that failed).
  // On mobile data without leave it asks first; refusing keeps the choice.
  // Offline the transfer waits for the network.
  void downloadMissingFiles();
  // The download helper's overall fraction.
  float downloadProgress() const;

  std::optional<QString> eventId;
  std::optional<QString> lyric;        // the tune's timed lyric text
  std::shared_ptr<QVFileModel> audio;  // the mixed song; `url` holds its local path
  bool hasMixed = false;
  QImage coverImage;
  // A screen has shown the download progress, so the end of unpacking a
  // voice library is announced.
  bool hasShowDownloadPregress = false;
  // Run when the user refuses a download over mobile data.
  std::function<void()> cancelBlock;

  // The user's lines are kept as values: what is handed in and what is
  // read back are copies, so the editor's later typing changes neither the
  // lines handed on nor the lines it began with.
  QVLyricLines editLyrics() const;
  void setEditLyrics(const QVLyricLines& lines);
  void clearEditLyrics() { editLyrics_.clear(); }
  // The user's words of all lines joined.
  QString editLyric() const;

  // Forgets the song (tune, singer, event, lyric, lines, audio, cover, the
  // progress flag) and begins the next; keeps hasMixed and cancelBlock.
  void clear();
  // Tells one song being made from the next: changes with every clear().
  quint64 songNumber() const { return songNumber_; }
  void clearTune() { tune_.reset(); }
  void clearSinger() { singer_.reset(); }

  static QString tuneDirectoryPath();
  static QString singerDirectoryPath();
  std::optional<QString> bgmPath() const;
  std::optional<QString> notesPath() const;
  std::optional<QString> infPath() const;
  std::optional<QString> voicePath() const;
  // The folder a voice library is unpacked in.
  std::optional<QString> singerLibraryPath() const;

  // Both files are there as files (not folders).
  bool isTuneAvailable() const;
  bool isSingerAvailable() const;

  // "<folder>/<file _id>/<file name>" when both are safe path segments.
  static std::optional<QString> downloadedFilePath(const QString& folder, const QVFileModel* file);

 private:
  struct DownloadQuestion;
  class Unpacking;
  DownloadQuestion tuneQuestion();
  DownloadQuestion singerQuestion();
  // The mobile-data rule shared by tunes and singers.
  void ensureFiles(const DownloadQuestion& question);
  // Refusing drops every download and runs cancelBlock when
  // `refusalDropsChoice`, else changes nothing.
  void askBeforeDownloading(const DownloadQuestion& question, bool refusalDropsChoice);
  // Every missing file of the tune is being fetched.
  bool isTuneUnderWay() const;
  // The voice library is being fetched or unpacked.
  bool isSingerUnderWay() const;
  void download(const QString& folder, const QVFileModel* file,
                std::function<void(const QString&)> onDownloaded);

  QVDownloadHelper& downloads_;
  platform::OwnerLifeline<QVSongCreateHelper> alive_;
  // Shared with unpacking workers, which may outlive this helper.
  std::shared_ptr<Unpacking> unpacking_;
  std::shared_ptr<QVTuneModel> tune_;
  std::shared_ptr<QVSingerModel> singer_;
  QVLyricLines editLyrics_;
  quint64 songNumber_ = 0;
};
