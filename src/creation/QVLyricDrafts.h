#pragma once

#include "model/QVLrcHelper.h"

#include <functional>
#include <memory>

class QVDraftModel;
namespace platform::ui {
class AlertController;
}

// What the lyric editor does with the current draft (one per tune and
// singer pair of the creation state).
namespace QVLyricDrafts {

// Makes a fresh current draft for the creation state's tune and singer;
// answers the stored draft of that pair, if there is one.
std::shared_ptr<QVDraftModel> takeOverStoredDraft();

// Keeps the lines in the current draft and lets go of it.
void keep(const QVLyricLines& lines);

// Throws the current draft and the flow's edited lines away.
void discard();

// "是否保存为草稿？" with "保存" (keep) and "取消" (discard); `then` runs
// after either.
std::unique_ptr<platform::ui::AlertController> saveAlert(const QVLyricLines& lines,
                                                         std::function<void()> then);

// The same question over the window's frontmost screen, for an editor that
// is already on its way out; without a screen to ask over, the lines are kept.
void askOverFrontScreen(const QVLyricLines& lines);

}  // namespace QVLyricDrafts
