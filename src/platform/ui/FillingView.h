#pragma once

#include <QWidget>

namespace platform::ui {

// A view whose direct child widgets always cover it whole, unless a child is
// being moved by a transition (then it is left where the transition put it).
class FillingView : public QWidget {
  Q_OBJECT
 public:
  explicit FillingView(QWidget* parent = nullptr);
  void setFillingSuspended(bool suspended);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  void fillChildren();
  bool suspended_ = false;
};

}  // namespace platform::ui
