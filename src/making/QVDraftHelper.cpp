/*
 * Keeps drafts in two disk caches: the ordered list archived under one key, and each cover as PNG
 * bytes keyed by its draft's id. The list is loaded lazily into drafts_. Every save rebuilds the
 * list from that copy, with the current draft moved to the front, and rewrites the whole archive.
 * Cache writes that report back reach the store through onMainThread, whose lifeline check makes a
 * late callback do nothing once the store is gone.
 */
#include "making/QVDraftHelper.h"

#include "platform/Dispatch.h"
#include "platform/FilePlaces.h"

#include <QBuffer>
#include <QDateTime>

#include <algorithm>

namespace {

const QString kDraftsKey = QStringLiteral("drafts");

// Seconds since 1970 with a fraction, the unit of createTime and updateTime.
double now() { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The archived form of the list: one model holding the drafts in order.
class QVDraftList : public QVModel<QVDraftList> {
 public:
  static constexpr const char* kClassName = "QVDraftList";
  std::vector<std::shared_ptr<QVDraftModel>> drafts;
  static constexpr auto fields() { return std::make_tuple(QVField{"drafts", &QVDraftList::drafts}); }
};

// Encodes into memory; a failed encode gives empty bytes, not a partial buffer.
QByteArray pngData(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return data;
}

}  // namespace

QVDraftHelper& QVDraftHelper::shared() {
  static QVDraftHelper helper(platform::FilePlaces::dataFolder());
  return helper;
}

QVDraftHelper::QVDraftHelper(const QString& dataFolder)
    : alive_(this),
      diskCache_(std::make_unique<platform::KeyValueDiskCache>(dataFolder + QStringLiteral("/draft"))),
      imageDiskCache_(
          std::make_unique<platform::KeyValueDiskCache>(dataFolder + QStringLiteral("/draft/cover"))) {}

QVDraftHelper::~QVDraftHelper() = default;

const QVDraftHelper::Drafts& QVDraftHelper::drafts() {
  // A missing or unreadable archive gives an empty list, and setting the optional either way means
  // the disk is read only once.
  if (!drafts_) {
    const auto data = diskCache_->objectForKey(kDraftsKey);
    const auto list = data ? QVBaseModel::unarchive<QVDraftList>(*data) : nullptr;
    drafts_ = list ? list->drafts : Drafts();
  }
  return *drafts_;
}

const std::shared_ptr<QVDraftModel>& QVDraftHelper::currentDraft() {
  if (!currentDraft_) {
    currentDraft_ = std::make_shared<QVDraftModel>();
    currentDraft_->createTime = now();
  }
  return currentDraft_;
}

void QVDraftHelper::setTune(const QVTuneModel& tune) {
  currentDraft()->tune = std::make_shared<QVTuneModel>(tune);
}

void QVDraftHelper::setSinger(const QVSingerModel& singer) {
  currentDraft()->singer = std::make_shared<QVSingerModel>(singer);
}

void QVDraftHelper::saveEditLyrics(std::vector<std::shared_ptr<QVLyricModel>> lines) {
  currentDraft()->editLyrics = std::move(lines);
  updateTime();
  saveCurrentDraft();
}

void QVDraftHelper::saveName(const QString& name) {
  currentDraft()->name = name;
  updateTime();
  saveCurrentDraft();
}

void QVDraftHelper::saveIntro(const QString& intro) {
  currentDraft()->intro = intro;
  updateTime();
  saveCurrentDraft();
}

void QVDraftHelper::updateTime() { currentDraft()->updateTime = now(); }

void QVDraftHelper::saveCoverImage(const QImage& image) {
  // The id comes from the tune and singer ids, so a cover can be stored only once both are set.
  const auto id = currentDraft()->_id();
  if (!id || id->isEmpty()) return;
  // Weak, so a pending write neither keeps a dropped draft alive, and the callback can still tell
  // whether this draft is current.
  const std::weak_ptr<QVDraftModel> draft = currentDraft_;
  // The callback captures this and passes the rest to the main thread, where the lifeline check
  // applies.
  imageDiskCache_->setObject(pngData(image), *id, [this, draft](bool written) {
    if (!written) return;
    onMainThread([draft](QVDraftHelper& store) {
      // The cover belongs to the draft it was saved for; a draft begun since
      // is not stamped or saved on its behalf.
      if (store.currentDraft_ != draft.lock()) return;
      store.updateTime();
      store.saveCurrentDraft();
    });
  });
}

QImage QVDraftHelper::imageForDraft(const QVDraftModel& draft) const {
  const auto id = draft._id();
  if (!id) return {};
  const auto data = imageDiskCache_->objectForKey(*id);
  return data ? QImage::fromData(*data, "PNG") : QImage();
}

// Copies the list and drops every entry with the same id as draft; a draft with no id matches
// every listed draft that also has none.
QVDraftHelper::Drafts QVDraftHelper::without(const QVDraftModel& draft) {
  Drafts list = drafts();
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const auto& listed) { return listed->isEqual(draft); }),
      list.end());
  return list;
}

QByteArray QVDraftHelper::archivedDrafts() const {
  QVDraftList list;
  // Reads drafts_ directly; each caller sets it just before.
  list.drafts = *drafts_;
  return list.archive();
}

void QVDraftHelper::saveCurrentDraft() {
  Drafts list = without(*currentDraft());
  // A draft that lacks a tune or a singer is taken out and not put back. Example: list [A, B, C]
  // with a current draft equal to B gives [B, A, C].
  if (currentDraft_->tune && currentDraft_->singer) list.insert(list.begin(), currentDraft_);
  drafts_ = std::move(list);
  // Written without waiting for the result; needReload tells the own page to reload.
  diskCache_->setObject(archivedDrafts(), kDraftsKey);
  needReload = true;
}

void QVDraftHelper::removeDraft(const std::shared_ptr<QVDraftModel>& draft) {
  // Matches by id, so the listed draft of the same tune and singer is removed even when draft is a
  // different object.
  drafts_ = without(*draft);
  // Only a draft with an id can have a stored cover.
  if (const auto id = draft->_id()) imageDiskCache_->removeObjectForKey(*id);
  const std::weak_ptr<QVDraftModel> removed = draft;
  // The current draft is forgotten only after the write reports back, whether or not it succeeded,
  // and only if it is still this same object.
  diskCache_->setObject(archivedDrafts(), kDraftsKey, [this, removed](bool) {
    onMainThread([removed](QVDraftHelper& store) {
      if (store.currentDraft_ == removed.lock()) store.currentDraft_.reset();
    });
  });
  needReload = true;
}

void QVDraftHelper::onMainThread(std::function<void(QVDraftHelper&)> work) {
  platform::onMainThreadWhileAlive(alive_.link(), std::move(work));
}
