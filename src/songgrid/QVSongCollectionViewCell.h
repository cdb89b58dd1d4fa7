#pragma once

#include "platform/ui/ReusableView.h"

#include <QSizeF>

#include <memory>

class QLabel;
class QVDraftModel;
class QVFillView;
class QVSongModel;

namespace platform::ui {
class ImageView;
}

// The grid cell of every song list: a square cover with the play count on
// it, the title and "原曲/<tune>" below. Shows a published song or a saved
// draft; every set-up sets each element afresh, so a reused cell never keeps
// what it showed before.
class QVSongCollectionViewCell : public platform::ui::ListCell {
  Q_OBJECT
 public:
  explicit QVSongCollectionViewCell(QWidget* parent = nullptr);

  // The item size of every song grid on this screen: two columns with
  // 12-point insets and gap; the text below the cover takes 50 points.
  static QSizeF sizeForCell();
  static QSizeF sizeForCell(double screenWidth);

  void setUpWithSong(const std::shared_ptr<QVSongModel>& song);
  // A saved draft: its cover from the draft store (or the placeholder),
  // "暂无标题" without a name, and no play count.
  void setUpWithDraft(const std::shared_ptr<QVDraftModel>& draft);

  platform::ui::ImageView* coverImageView() const { return coverImageView_; }
  QVFillView* playCountView() const { return playCountView_; }
  platform::ui::ImageView* playCountIcon() const { return playCountIcon_; }
  QLabel* playCountLabel() const { return playCountLabel_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* infoLabel() const { return infoLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();
  void showPlayCount(quint64 playCount);
  void setInfo(const QString& tuneName);

  platform::ui::ImageView* coverImageView_;
  QVFillView* playCountView_;
  platform::ui::ImageView* playCountIcon_;
  QLabel* playCountLabel_;
  QLabel* titleLabel_;
  QLabel* infoLabel_;
};
