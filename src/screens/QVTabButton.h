#pragma once

#include <QAbstractButton>
#include <QColor>

class QLabel;

// One tab of a QVTabView: its title in the app's 16-point font, coloured by
// state, with a small triangle under it while selected.
class QVTabButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit QVTabButton(const QRect& frame, QWidget* parent = nullptr);

  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color);
  QColor selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(const QColor& color);

  // A new title leaves the button unselected.
  void setTitle(const QString& title);

  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  QLabel* triangleView() const { return triangle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor textColor_;
  QColor selectedTextColor_;
  bool selected_ = false;
  QLabel* triangle_;
};
