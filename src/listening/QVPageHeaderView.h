#pragma once

#include "platform/ui/ReusableView.h"
#include "songgrid/QVBrowseStyle.h"

#include <QLabel>

class QVFillView;

// What the tune, singer and event headers share: a picture over the whole
// header and a shaded strip along the bottom holding a count and its word,
// centred as a pair.
class QVPageHeaderView : public platform::ui::ReusableView {
  Q_OBJECT
 public:
  QVFillView* bottomCoverView() const { return bottomCoverView_; }
  QLabel* songCountLabel() const { return songCountLabel_; }
  QLabel* songCountTitleLabel() const { return songCountTitleLabel_; }

  static QLabel* makeLabel(QWidget* parent, int pointSize, const QColor& color) {
    return QVBrowseStyle::makeLabel(parent, pointSize, color);
  }
  // The height of the status bar the header reaches under.
  static double statusBarHeight();
  // A label's size for its text on one line, rounded up.
  static QSize fittingSize(const QLabel* label);

 protected:
  QVPageHeaderView(const QString& countTitle, int stripHeight, QWidget* parent);
  // Adds the strip once the parts behind it are in place.
  void addBottomStrip();
  void setSongCount(quint64 count);
  // Lays out the strip and its pair; subclasses lay out the rest first.
  void layoutBottomStrip();

 private:
  QString countTitle_;
  int stripHeight_;
  QVFillView* bottomCoverView_ = nullptr;
  QLabel* songCountLabel_ = nullptr;
  QLabel* songCountTitleLabel_ = nullptr;
};
