/*
 * Keeps the lyric editor's draft in the shared draft store, keyed by the song's tune and singer.
 * takeOverStoredDraft starts a current draft for that pair, keep saves the lines into it and lets
 * it go, and discard removes it. saveAlert offers keep or discard when the user leaves, and
 * askOverFrontScreen shows that choice once the editor is gone.
 */
#include "creation/QVLyricDrafts.h"

#include "creation/QVCreationFlow.h"
#include "creation/QVSongCreateHelper.h"
#include "making/QVDraftHelper.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace QVLyricDrafts {

std::shared_ptr<QVDraftModel> takeOverStoredDraft(const QVSongCreateHelper& state) {
  auto& drafts = QVDraftHelper::shared();
  auto draft = std::make_shared<QVDraftModel>();
  draft->tune = state.tune();
  draft->singer = state.singer();
  std::shared_ptr<QVDraftModel> found;
  for (const auto& stored : drafts.drafts()) {
    // The first stored draft that isEqual to a draft holding only this tune and singer is taken.
    if (stored && stored->isEqual(*draft)) {
      found = stored;
      break;
    }
  }
  // The tune and singer are taken from the stored draft when one matched; otherwise found stays
  // null, and that null is what the caller gets.
  const auto& pair = found ? found : draft;
  // A fresh current draft: one left by an earlier editor may still be on
  // its way out of the store (removed, to be forgotten once written).
  drafts.clearCurrentDraft();
  drafts.currentDraft();
  if (pair->tune) drafts.setTune(*pair->tune);
  if (pair->singer) drafts.setSinger(*pair->singer);
  return found;
}

void keep(const QVLyricLines& lines) {
  auto& drafts = QVDraftHelper::shared();
  drafts.saveEditLyrics(lines);
  drafts.saveCurrentDraft();
  drafts.clearCurrentDraft();
}

void discard(QVSongCreateHelper& song) {
  QVDraftHelper::shared().removeCurrentDraft();
  song.clearEditLyrics();
}

std::unique_ptr<AlertController> saveAlert(std::shared_ptr<QVCreationFlow> flow, const QVLyricLines& lines,
                                           std::function<void()> then) {
  auto alert = std::make_unique<AlertController>(QStringLiteral("是否保存为草稿？"), QString(),
                                                 AlertController::Style::Alert);
  alert->addAction({QStringLiteral("保存"), AlertAction::Style::Default, [lines, then] {
                      keep(lines);
                      if (then) then();
                    }});
  // The action holds the flow, so discard can still reach its song after the editor has gone.
  alert->addAction({QStringLiteral("取消"), AlertAction::Style::Cancel, [flow = std::move(flow), then] {
                      discard(flow->state());
                      if (then) then();
                    }});
  return alert;
}

void askOverFrontScreen(std::shared_ptr<QVCreationFlow> flow, const QVLyricLines& lines) {
  platform::ui::Window* window = platform::ui::Window::keyWindow();
  platform::ui::ScreenController* front = window != nullptr ? window->topPresentedScreen() : nullptr;
  if (front == nullptr) {
    keep(lines);
    return;
  }
  auto alert = saveAlert(std::move(flow), lines, nullptr);
  // The alert leaves the unique_ptr only when it is presented; a refused one is deleted on return,
  // and then neither keep nor discard runs.
  if (front->presentScreen(alert.get(), true)) alert.release();
}

}  // namespace QVLyricDrafts
