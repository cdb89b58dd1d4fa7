#include "creation/QVSongCreateHelper.h"

#include "creation/DownloadAlert.h"
#include "creation/QVDownloadHelper.h"
#include "creation/ZipUnpacker.h"
#include "platform/Dispatch.h"
#include "platform/FilePlaces.h"
#include "platform/PathSegment.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressOverlay.h"
#include "services/QVTracker.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool isFile(const std::optional<QString>& path) { return path && QFileInfo(*path).isFile(); }

}  // namespace

// What setTune and setSinger ask before downloading over mobile data.
struct QVSongCreateHelper::DownloadQuestion {
  bool available;
  QString titlePrefix;
  qint64 size;
  QString event;  // the alert's event; "_accept" and "_cancel" follow it
  std::function<void()> download;
};

QVSongCreateHelper& QVSongCreateHelper::shared() {
  static QVSongCreateHelper helper(QVDownloadHelper::shared());
  return helper;
}

QVSongCreateHelper::QVSongCreateHelper(QVDownloadHelper& downloads)
    : downloads_(downloads), alive_(std::make_shared<QVSongCreateHelper*>(this)) {}

QVSongCreateHelper::~QVSongCreateHelper() = default;

void QVSongCreateHelper::setTune(std::shared_ptr<QVTuneModel> tune) {
  if (!tune) return;
  tune_ = std::move(tune);
  lyric = tune_->lrc;
  const auto bgm = tune_->bgm();
  ensureFiles({isTuneAvailable(), QStringLiteral("需下载歌曲"), bgm ? static_cast<qint64>(bgm->size) : 0,
               QStringLiteral("create.flow_select.tune_download.alert"),
               [this, tune = tune_] { downloadTune(*tune); }});
}

void QVSongCreateHelper::setSinger(std::shared_ptr<QVSingerModel> singer) {
  if (!singer) return;
  singer_ = std::move(singer);
  const auto& sound = singer_->sound;
  ensureFiles({isSingerAvailable(), QStringLiteral("需下载歌手语音库"),
               sound ? static_cast<qint64>(sound->size) : 0,
               QStringLiteral("create.flow_select.singer_download.alert"),
               [this, singer = singer_] { downloadSinger(*singer); }});
}

void QVSongCreateHelper::ensureFiles(const DownloadQuestion& question) {
  if (question.available) return;
  switch (platform::Reachability::shared().status()) {
    case platform::Reachability::Status::ViaWiFi:
      question.download();
      return;
    case platform::Reachability::Status::NotReachable:
      return;
    case platform::Reachability::Status::ViaWWAN:
      break;
  }
  QVTracker::trackEvent(question.event);
  const std::weak_ptr<QVSongCreateHelper*> alive = alive_;
  auto accept = [alive, event = question.event, download = question.download] {
    const auto self = alive.lock();
    if (!self) return;
    QVTracker::trackEvent(event + QStringLiteral("_accept"));
    auto& downloads = (*self)->downloads_;
    downloads.setEnableDownloadViaWWAN(true);
    downloads.cancelDownloadTaskByProducingResumeData();
    downloads.removeVideoDownloadTaskSessionConfigurationTimestampKey();
    download();
  };
  auto refuse = [alive, event = question.event] {
    const auto self = alive.lock();
    if (!self) return;
    QVTracker::trackEvent(event + QStringLiteral("_cancel"));
    // The closure may replace itself; run a copy.
    if (auto cancel = (*self)->cancelBlock) cancel();
    auto& downloads = (*self)->downloads_;
    downloads.setEnableDownloadViaWWAN(false);
    downloads.clear();
  };
  presentDownloadAlert(downloadAlertTitle(question.titlePrefix, question.size), accept, refuse);
}

void QVSongCreateHelper::download(const QString& folder, const QVFileModel* file,
                                  std::function<void(const QString&)> onDownloaded) {
  if (!downloadedFilePath(folder, file) || !file->url) return;
  QVDownloadHelper::CompletionHandler completion;
  if (onDownloaded) {
    completion = [onDownloaded = std::move(onDownloaded)](const QString& filePath, const auto& error) {
      if (!error) onDownloaded(filePath);
    };
  }
  downloads_.downloadWithUrl(*file->url, folder, *file->_id, *file->name, std::move(completion));
}

void QVSongCreateHelper::downloadTune(const QVTuneModel& tune) {
  download(tuneDirectoryPath(), tune.bgm().get(), {});
  download(tuneDirectoryPath(), tune.notes.get(), {});
}

void QVSongCreateHelper::downloadSinger(const QVSingerModel& singer) {
  const std::weak_ptr<QVSongCreateHelper*> alive = alive_;
  download(singerDirectoryPath(), singer.sound.get(), [alive](const QString& archivePath) {
    platform::dispatchGlobal([alive, archivePath] {
      const QString error = unzipArchive(archivePath, QFileInfo(archivePath).absolutePath());
      if (error.isEmpty()) QFile::remove(archivePath);
      platform::dispatchMain([alive, succeeded = error.isEmpty()] {
        const auto self = alive.lock();
        if (!self || !(*self)->hasShowDownloadPregress) return;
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

void QVSongCreateHelper::clear() {
  tune_.reset();
  singer_.reset();
  eventId.reset();
  lyric.reset();
  editLyric.reset();
  editLyrics.clear();
  audio.reset();
  coverImage = QImage();
  hasShowDownloadPregress = false;
}

QString QVSongCreateHelper::tuneDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/tune");
}

QString QVSongCreateHelper::singerDirectoryPath() {
  return platform::FilePlaces::dataFolder() + QStringLiteral("/sound");
}

std::optional<QString> QVSongCreateHelper::downloadedFilePath(const QString& folder,
                                                              const QVFileModel* file) {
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

bool QVSongCreateHelper::isTuneAvailable() const { return isFile(notesPath()) && isFile(bgmPath()); }

bool QVSongCreateHelper::isSingerAvailable() const { return isFile(infPath()) && isFile(voicePath()); }
