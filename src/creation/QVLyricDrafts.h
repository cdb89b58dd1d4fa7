#pragma once

#include "model/QVLrcHelper.h"

#include <functional>
#include <memory>

class QVCreationFlow;
class QVDraftModel;
class QVSongCreateHelper;
namespace platform::ui {
class AlertController;
}

// What the lyric editor does with the current draft (one per tune and
// singer pair of the song being made).
namespace QVLyricDrafts {

// Makes a fresh current draft for `song`'s tune and singer; answers the
// stored draft of that pair, if there is one.
std::shared_ptr<QVDraftModel> takeOverStoredDraft(const QVSongCreateHelper& song);

// Keeps the lines in the current draft and lets go of it.
void keep(const QVLyricLines& lines);

// Throws the current draft and `song`'s edited lines away.
void discard(QVSongCreateHelper& song);

// "是否保存为草稿？" with "保存" (keep) and "取消" (discard the draft and
// the lines of `flow`'s song); `then` runs after either.
std::unique_ptr<platform::ui::AlertController> saveAlert(std::shared_ptr<QVCreationFlow> flow,
                                                         const QVLyricLines& lines,
                                                         std::function<void()> then);

// The same question over the window's frontmost screen, for an editor that
// is already on its way out; without a screen to ask over, the lines are kept.
void askOverFrontScreen(std::shared_ptr<QVCreationFlow> flow, const QVLyricLines& lines);

}  // namespace QVLyricDrafts
