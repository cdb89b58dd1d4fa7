/*
 * Holds the song being made (tune, singer, lyrics, audio, cover) and makes sure the tune's and
 * singer's files are on disk. Setting a tune or singer builds a DownloadQuestion; ensureFiles
 * downloads at once on WiFi, does nothing offline and on mobile data asks with an alert whose
 * accept allows mobile downloads and whose refusal may run cancelBlock and clear the downloads.
 * Tune files go straight to the tune folder under the data folder; a singer's archive goes to the
 * sound folder and is unzipped on a background queue, with Unpacking allowing one unpacking per
 * archive. Closures reach the helper only through weak links from alive_ and do nothing once a
 * link cannot be locked.
 */
#include "creation/QVSongCreateHelper.h"

#include "making/DownloadAlert.h"
#include "making/QVDownloadHelper.h"
#include "making/ZipUnpacker.h"
#include "model/QVLyricModel.h"
#include "platform/Dispatch.h"
#include "platform/FilePlaces.h"
#include "platform/FileTransfer.h"
#include "platform/PathSegment.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/QVTracker.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>
#include <utility>

namespace {

// An empty optional counts as no file.
bool isFile(const std::optional<QString>& path) { return path && QFileInfo(*path).isFile(); }

// Missing lines are left out.
QVLyricLines copiesOf(const QVLyricLines& lines) {
  // Each line is copied, so callers and the stored lyrics never share line objects.
  QVLyricLines copies;
  copies.reserve(lines.size());
  for (const auto& line : lines) {
    if (line) copies.push_back(std::make_shared<QVLyricModel>(*line));
  }
  return copies;
}

}  // namespace

// The voice library archives being unpacked now. Two requesters of one
// archive hear of its download each, yet one unpacking writes the library.
class QVSongCreateHelper::Unpacking {
 public:
  // True only for the first claim of a path until it is released; a second download completion of
  // the same archive gets false and stops.
  bool claim(const QString& archivePath) {
    std::lock_guard lock(mutex_);
    return archives_.insert(archivePath).second;
  }
  void release(const QString& archivePath) {
    std::lock_guard lock(mutex_);
    archives_.erase(archivePath);
  }
  bool contains(const QString& archivePath) const {
    std::lock_guard lock(mutex_);
    return archives_.count(archivePath) > 0;
  }

 private:
  // Locked because claim runs in download completions, release on the dispatchGlobal queue and
  // contains in the helper's own checks.
  mutable std::mutex mutex_;
  std::set<QString> archives_;
};

// What setTune and setSinger ask before downloading over mobile data.
struct QVSongCreateHelper::DownloadQuestion {
  // When true, ensureFiles returns without downloading or asking.
  bool available;
  QString titlePrefix;
  // Bytes for the alert title; 0 when the file model is missing.
  qint64 size;
  QString event;  // the alert's event; "_accept" and "_cancel" follow it
  std::function<void()> download;
};

QVSongCreateHelper::DownloadQuestion QVSongCreateHelper::tuneQuestion() {
  const auto bgm = tune_->bgm();
  // The closure holds the tune as it was when asked, so accepting later fetches that tune even if
  // tune_ has changed since.
  return {isTuneAvailable(), QStringLiteral("需下载歌曲"), bgm ? static_cast<qint64>(bgm->size) : 0,
          QStringLiteral("create.flow_select.tune_download.alert"),
          [this, tune = tune_] { downloadTune(*tune); }};
}

QVSongCreateHelper::DownloadQuestion QVSongCreateHelper::singerQuestion() {
  const auto& sound = singer_->sound;
  return {isSingerAvailable(), QStringLiteral("需下载歌手语音库"),
          sound ? static_cast<qint64>(sound->size) : 0,
          QStringLiteral("create.flow_select.singer_download.alert"),
          [this, singer = singer_] { downloadSinger(*singer); }};
}

QVSongCreateHelper::QVSongCreateHelper(QVDownloadHelper& downloads)
    : downloads_(downloads), alive_(this), unpacking_(std::make_shared<Unpacking>()) {}

QVSongCreateHelper::~QVSongCreateHelper() = default;

void QVSongCreateHelper::setTune(std::shared_ptr<QVTuneModel> tune) {
  if (!tune) return;
  tune_ = std::move(tune);
  // Each new tune replaces the lyric with the tune's own lrc.
  lyric = tune_->lrc;
  ensureFiles(tuneQuestion());
}

void QVSongCreateHelper::setSinger(std::shared_ptr<QVSingerModel> singer) {
  if (!singer) return;
  singer_ = std::move(singer);
  ensureFiles(singerQuestion());
}

void QVSongCreateHelper::downloadMissingFiles() {
  std::vector<DownloadQuestion> missing;
  // Only files that are neither on disk nor already coming are asked about.
  if (tune_ && !isTuneAvailable() && !isTuneUnderWay()) missing.push_back(tuneQuestion());
  if (singer_ && !isSingerAvailable() && !isSingerUnderWay()) missing.push_back(singerQuestion());
  if (missing.empty()) return;
  // One question for both: the voice library's wording, the sizes summed.
  DownloadQuestion question = missing.back();
  // Worked: missing pushes the tune first, so back() is the singer's question; a 3 MB tune and a
  // 40 MB library show one 43 MB title and accepting runs both downloads.
  if (missing.size() == 2) {
    question.size += missing.front().size;
    question.download = [first = missing.front().download, second = missing.back().download] {
      first();
      second();
    };
  }
  const auto status = platform::Reachability::shared().status();
  if (status == platform::Reachability::Status::ViaWWAN && !downloads_.enableDownloadViaWWAN()) {
    // Here a refusal keeps the chosen tune and singer, as the false argument says.
    askBeforeDownloading(question, false);
  } else {
    // Offline the transfer waits for the network.
    question.download();
  }
}

bool QVSongCreateHelper::isTuneUnderWay() const {
  for (const auto& path : {bgmPath(), notesPath()}) {
    // A path that is neither a file nor downloading makes the tune not under way; with bgm on disk
    // and notes downloading it is under way, and a tune with no known paths counts as under way
    // too.
    if (path && !isFile(path) && !downloads_.isDownloading(*path)) return false;
  }
  return true;
}

bool QVSongCreateHelper::isSingerUnderWay() const {
  if (!singer_) return false;
  const auto archive = downloadedFilePath(singerDirectoryPath(), singer_->sound.get());
  // Under way while the archive downloads or is being unpacked; after a successful unpacking the
  // archive is removed, so neither holds.
  return archive && (downloads_.isDownloading(*archive) || unpacking_->contains(*archive));
}

void QVSongCreateHelper::ensureFiles(const DownloadQuestion& question) {
  if (question.available) return;
  // Each of the three reachability states is handled; only ViaWWAN falls through to the question.
  switch (platform::Reachability::shared().status()) {
    case platform::Reachability::Status::ViaWiFi:
      question.download();
      return;
    case platform::Reachability::Status::NotReachable:
      return;
    case platform::Reachability::Status::ViaWWAN:
      break;
  }
  askBeforeDownloading(question, true);
}

void QVSongCreateHelper::askBeforeDownloading(const DownloadQuestion& question, bool refusalDropsChoice) {
  QVTracker::trackEvent(question.event);
  // A weak link, so an alert answered after the helper is gone does nothing.
  const std::weak_ptr<QVSongCreateHelper*> alive = alive_.link();
  auto accept = [alive, event = question.event, download = question.download] {
    const auto self = alive.lock();
    if (!self) return;
    QVTracker::trackEvent(event + QStringLiteral("_accept"));
    auto& downloads = (*self)->downloads_;
    // Accepting turns mobile downloads on and cancels running transfers with resume data before
    // starting this question's download.
    downloads.setEnableDownloadViaWWAN(true);
    downloads.cancelDownloadTaskByProducingResumeData();
    downloads.removeVideoDownloadTaskSessionConfigurationTimestampKey();
    download();
  };
  auto refuse = [alive, event = question.event, refusalDropsChoice] {
    const auto self = alive.lock();
    if (!self) return;
    QVTracker::trackEvent(event + QStringLiteral("_cancel"));
    // Refused where the files are needed: the choice and the other
    // downloads stay; asking comes again with the next need.
    if (!refusalDropsChoice) return;
    // The closure may replace itself; run a copy.
    if (auto cancel = (*self)->cancelBlock) cancel();
    auto& downloads = (*self)->downloads_;
    downloads.setEnableDownloadViaWWAN(false);
    // A refusal that drops the choice also turns mobile downloads off and clears the download
    // helper, so its other downloads go too.
    downloads.clear();
  };
  presentDownloadAlert(downloadAlertTitle(question.titlePrefix, question.size), accept, refuse);
}

void QVSongCreateHelper::download(const QString& folder, const QVFileModel* file,
                                  std::function<void(const QString&)> onDownloaded) {
  // Nothing is fetched without a usable target path (which also rules out a null file) or without
  // a URL.
  if (!downloadedFilePath(folder, file) || !file->url) return;
  QVDownloadHelper::CompletionHandler completion;
  if (onDownloaded) {
    completion = [onDownloaded = std::move(onDownloaded)](const QString& filePath, const auto& error) {
      // The callback runs only for a download without error; a failure calls nothing.
      if (!error) onDownloaded(filePath);
    };
  }
  downloads_.downloadWithUrl(*file->url, folder, *file->_id, *file->name, std::move(completion),
                             platform::largestTransferFor(static_cast<qint64>(file->size)));
}

void QVSongCreateHelper::downloadTune(const QVTuneModel& tune) {
  for (const QVFileModel* file : {tune.bgm().get(), tune.notes.get()}) {
    // A file already there is not fetched again.
    if (!isFile(downloadedFilePath(tuneDirectoryPath(), file))) download(tuneDirectoryPath(), file, {});
  }
}

void QVSongCreateHelper::downloadSinger(const QVSingerModel& singer) {
  // The archive being unpacked is not written over.
  const auto archive = downloadedFilePath(singerDirectoryPath(), singer.sound.get());
  // A second download of that archive waits until unpacking has finished.
  if (archive && unpacking_->contains(*archive)) return;
  const std::weak_ptr<QVSongCreateHelper*> alive = alive_.link();
  download(
      singerDirectoryPath(), singer.sound.get(), [alive, unpacking = unpacking_](const QString& archivePath) {
        if (!unpacking->claim(archivePath)) return;
        platform::dispatchGlobal([alive, unpacking, archivePath] {
          // Unzips into the archive's own folder, which is the folder singerLibraryPath names,
          // where isSingerAvailable looks for inf.n and voice.n.
          const QString error = unzipArchive(archivePath, QFileInfo(archivePath).absolutePath());
          // The archive is removed only after a successful unzip; on failure it stays.
          if (error.isEmpty()) QFile::remove(archivePath);
          // Released before the report, so isSingerUnderWay already reads false when the message
          // shows.
          unpacking->release(archivePath);
          platform::onMainThreadWhileAlive(alive, [succeeded = error.isEmpty()](QVSongCreateHelper& self) {
            // The success or failure message shows only when hasShowDownloadPregress is set.
            if (!self.hasShowDownloadPregress) return;
            if (succeeded) {
              platform::ui::ProgressOverlay::showSuccess(QStringLiteral("音源下载成功！"));
            } else {
              platform::ui::ProgressOverlay::showError(QStringLiteral("音源下载失败！"));
            }
          });
        });
      });
}

float QVSongCreateHelper::downloadProgress() const { return downloads_.downloadProgress(); }

QVLyricLines QVSongCreateHelper::editLyrics() const { return copiesOf(editLyrics_); }

void QVSongCreateHelper::setEditLyrics(const QVLyricLines& lines) { editLyrics_ = copiesOf(lines); }

// Drafts are joined with no separator, and a line without a draft adds nothing; setEditLyrics
// leaves no null lines to read.
QString QVSongCreateHelper::editLyric() const {
  QString words;
  for (const auto& line : editLyrics_) words += line->draft.value_or(QString());
  return words;
}

void QVSongCreateHelper::clear() {
  tune_.reset();
  singer_.reset();
  eventId.reset();
  lyric.reset();
  editLyrics_.clear();
  audio.reset();
  coverImage = QImage();
  hasShowDownloadPregress = false;
  // songNumber_ goes up on every clear, so each new song has a different number.
  ++songNumber_;
}

QString QVSongCreateHelper::tuneDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/tune");
}

QString QVSongCreateHelper::singerDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/sound");
}

std::optional<QString> QVSongCreateHelper::downloadedFilePath(const QString& folder,
                                                              const QVFileModel* file) {
  // Both id and name must be present and pass isSafePathSegment; the result is folder, id and name
  // joined with "/".
  if (file == nullptr || !file->_id || !file->name) return std::nullopt;
  if (!platform::isSafePathSegment(*file->_id) || !platform::isSafePathSegment(*file->name))
    return std::nullopt;
  return folder + QLatin1Char('/') + *file->_id + QLatin1Char('/') + *file->name;
}

std::optional<QString> QVSongCreateHelper::bgmPath() const {
  if (!tune_) return std::nullopt;
  return downloadedFilePath(tuneDirectoryPath(), tune_->bgm().get());
}

std::optional<QString> QVSongCreateHelper::notesPath() const {
  if (!tune_) return std::nullopt;
  return downloadedFilePath(tuneDirectoryPath(), tune_->notes.get());
}

std::optional<QString> QVSongCreateHelper::singerLibraryPath() const {
  // The library folder is named by the sound's id alone, without the archive's name.
  if (!singer_ || !singer_->sound || !singer_->sound->_id) return std::nullopt;
  const QString& id = *singer_->sound->_id;
  if (!platform::isSafePathSegment(id)) return std::nullopt;
  return singerDirectoryPath() + QLatin1Char('/') + id;
}

std::optional<QString> QVSongCreateHelper::infPath() const {
  const auto folder = singerLibraryPath();
  if (!folder) return std::nullopt;
  return *folder + QStringLiteral("/inf.n");
}

std::optional<QString> QVSongCreateHelper::voicePath() const {
  const auto folder = singerLibraryPath();
  if (!folder) return std::nullopt;
  return *folder + QStringLiteral("/voice.n");
}

// Both the notes and the bgm must be files; either one missing makes the tune unavailable.
bool QVSongCreateHelper::isTuneAvailable() const { return isFile(notesPath()) && isFile(bgmPath()); }

bool QVSongCreateHelper::isSingerAvailable() const { return isFile(infPath()) && isFile(voicePath()); }
