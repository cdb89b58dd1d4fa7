#pragma once

#include <QString>
#include <QWidget>

namespace platform::ui {
class AttributedLabel;
}

// The lyric editor, asked to let the user pick another singer.
class QVLyricEditProgressViewDelegate {
 public:
  virtual ~QVLyricEditProgressViewDelegate() = default;
  virtual void changeSinger() {}
};

// The lyric editor's header: the singer with a switch link on the left, the
// count of complete lines on the right.
class QVLyricEditProgressView : public QWidget {
  Q_OBJECT
 public:
  explicit QVLyricEditProgressView(const QRect& frame, QWidget* parent = nullptr);

  void setUpWithProgress(unsigned long progress, unsigned long totalCount, const QString& title);

  QVLyricEditProgressViewDelegate* delegate() const { return delegate_; }
  void setDelegate(QVLyricEditProgressViewDelegate* delegate) { delegate_ = delegate; }

  platform::ui::AttributedLabel* titleLabel() const { return titleLabel_; }
  platform::ui::AttributedLabel* progressLabel() const { return progressLabel_; }

  static constexpr int kHeight = 44;

 private:
  QVLyricEditProgressViewDelegate* delegate_ = nullptr;
  platform::ui::AttributedLabel* titleLabel_;
  platform::ui::AttributedLabel* progressLabel_;
};
