#pragma once

#include "model/QVLyricModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QVLyricEditView;

namespace platform::ui {
class AttributedLabel;
class Button;
}  // namespace platform::ui

// The lyric editor, told what happens in one line view. Every report is optional.
class QVLyricEditViewDelegate {
 public:
  virtual ~QVLyricEditViewDelegate() = default;
  virtual void lyricEditViewDidClickListenBtn(QVLyricEditView* /*view*/,
                                              platform::ui::Button* /*listenBtn*/) {}
  // The line became complete.
  virtual void completeEditLyricEditView(QVLyricEditView* /*view*/) {}
  // A complete line stopped being complete.
  virtual void uncompleteFromCompleteEdit() {}
  // The user asked for the next line (return key, or the line just became complete).
  virtual void finishEditLyricEditView(QVLyricEditView* /*view*/) {}
};

// One line of the lyric editor: the tune's words, a field for the user's
// words under them with a thin line, and a listen button. It keeps the line's
// `draft` in step with the field and greys out the tune's words the user has
// already covered. The tune's words of the line decide its height.
class QVLyricEditView : public QWidget {
  Q_OBJECT
 public:
  // Only x, y and width of `frame` count; the height comes from the line.
  explicit QVLyricEditView(const QRect& frame, QWidget* parent = nullptr);

  void setUpWithLyric(std::shared_ptr<QVLyricModel> lyric);
  // Shows `draft` in the field and brings the view's state in line with the
  // line; of the transitions only becoming complete is reported.
  void setUpWithDraft(const QString& draft);
  // Gives a line without words the tune's own words.
  void autoCompleteWithLyric(const std::shared_ptr<QVLyricModel>& lyric);

  void becomeFirstResponder();
  void resignFirstResponder();

  // Reports the change from the stored value to `hasEdit`, then stores it.
  void setHasEdit(bool hasEdit);
  bool hasEdit() const { return hasEdit_; }

  const std::shared_ptr<QVLyricModel>& lyric() const { return lyric_; }
  QVLyricEditViewDelegate* delegate() const { return delegate_; }
  void setDelegate(QVLyricEditViewDelegate* delegate) { delegate_ = delegate; }

  platform::ui::AttributedLabel* lyricLabel() const { return lyricLabel_; }
  QLineEdit* editTextField() const { return editTextField_; }
  QWidget* bottomLine() const { return bottomLine_; }
  platform::ui::Button* listenBtn() const { return listenBtn_; }

  static constexpr int kMargin = 16;
  static constexpr int kFontSize = 16;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textFieldDidChange();
  void showTypedPrefix();
  void updateListenBtn();
  void setEditing(bool editing);

  std::shared_ptr<QVLyricModel> lyric_;
  QVLyricEditViewDelegate* delegate_ = nullptr;
  bool hasEdit_ = false;
  platform::ui::Button* listenBtn_;
  platform::ui::AttributedLabel* lyricLabel_;
  QLineEdit* editTextField_;
  QWidget* bottomLine_;
};
