#pragma once

#include "making/QVDraftModel.h"
#include "platform/KeyValueDiskCache.h"

#include <QImage>
#include "platform/Dispatch.h"

#include <QString>

#include <memory>
#include <vector>

// The draft store: the list of drafts (newest save first) and, apart from
// it, each draft's cover as a PNG, both under the data folder ("draft" and
// "draft/cover"). Holds the current draft that the lyric editor and the
// cover screen fill. Main thread only; writes that do not wait finish on
// the main thread.
class QVDraftHelper {
 public:
  using Drafts = std::vector<std::shared_ptr<QVDraftModel>>;

  static QVDraftHelper& shared();
  // A store over `dataFolder`; the shared one uses the app's data folder.
  explicit QVDraftHelper(const QString& dataFolder);
  ~QVDraftHelper();
  QVDraftHelper(const QVDraftHelper&) = delete;
  QVDraftHelper& operator=(const QVDraftHelper&) = delete;

  // Read from disk on first use; a list file that cannot be read as a list
  // reads as no drafts (and stays as it is until the next save).
  const Drafts& drafts();
  std::size_t draftCount() { return drafts().size(); }

  // Made on first use, created now.
  const std::shared_ptr<QVDraftModel>& currentDraft();
  void clearCurrentDraft() { currentDraft_.reset(); }

  void setTune(const QVTuneModel& tune);
  void setSinger(const QVSingerModel& singer);
  // Each sets its field, stamps updateTime and saves the current draft.
  void saveEditLyrics(std::vector<std::shared_ptr<QVLyricModel>> lines);
  void saveName(const QString& name);
  void saveIntro(const QString& intro);
  // Writes the cover without waiting; once it is written, stamps
  // updateTime and saves the current draft. Nothing is written for a draft
  // without an id.
  void saveCoverImage(const QImage& image);
  // The cover stored for `draft`, or a null image.
  QImage imageForDraft(const QVDraftModel& draft) const;

  // Puts the current draft at the front of the list (replacing the one of
  // the same pair) when it has a tune and a singer, and writes the list.
  void saveCurrentDraft();
  // Takes the current draft out of the list, removes its cover and writes
  // the list; once written, forgets the current draft, unless a newer one
  // has been begun meanwhile.
  void removeCurrentDraft() { removeDraft(currentDraft()); }
  // The same for the draft of `draft`'s tune and singer pair, which the
  // current draft may no longer be: the current draft is forgotten only when
  // it is `draft` itself.
  void removeDraft(const std::shared_ptr<QVDraftModel>& draft);
  void updateTime();

  // The list changed since the own page last showed it.
  bool needReload = false;

 private:
  Drafts without(const QVDraftModel& draft);
  QByteArray archivedDrafts() const;
  // Runs `work` on the main thread unless this store is gone by then.
  void onMainThread(std::function<void(QVDraftHelper&)> work);

  // Declared first so that it outlives the caches, whose destructors wait
  // for queued writes whose completions still read it.
  platform::OwnerLifeline<QVDraftHelper> alive_;
  std::unique_ptr<platform::KeyValueDiskCache> diskCache_;
  std::unique_ptr<platform::KeyValueDiskCache> imageDiskCache_;
  std::optional<Drafts> drafts_;
  std::shared_ptr<QVDraftModel> currentDraft_;
};
