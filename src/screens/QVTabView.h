#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QVTabButton;
class QVTabView;

class QVTabViewDelegate {
 public:
  virtual ~QVTabViewDelegate() = default;
  virtual void tabViewDidSelectAtIndex(QVTabView* /*tabView*/, int /*index*/) {}
};

// A horizontal strip of 80-point tabs, centred when they fit and scrolling
// when they don't; pressing a tab selects it and scrolls a neighbour into view.
class QVTabView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTabWidth = 80;

  explicit QVTabView(const QRect& frame, QWidget* parent = nullptr);

  void setUpWithTabs(const QStringList& tabs);
  const QStringList& tabs() const { return tabs_; }
  const QList<QVTabButton*>& tabButtons() const { return buttons_; }

  // Ignored for an index past the tabs; the tab keeps its selection.
  void setTitle(const QString& title, int index);
  // Ignored for an index past the tabs; otherwise as a press of that tab.
  void setSelectedIndex(int index);
  int selectedTabIndex() const { return selectedTabIndex_; }

  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color) { textColor_ = color; }
  QColor selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(const QColor& color) { selectedTextColor_ = color; }

  // Not owned; forgotten when it is a QObject that goes away.
  void setDelegate(QVTabViewDelegate* delegate);

  QScrollArea* scrollView() const { return scrollView_; }
  // Where the strip is scrolled to, or is being scrolled to.
  int contentOffsetTarget() const { return offsetTarget_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOutTabs();
  void tabBtnPressed(QVTabButton* button);
  void scrollTo(int offset);

  QScrollArea* scrollView_;
  QWidget* content_;
  QStringList tabs_;
  QList<QVTabButton*> buttons_;
  QColor textColor_;
  QColor selectedTextColor_;
  int selectedTabIndex_ = 0;
  int offsetTarget_ = 0;
  QVTabViewDelegate* delegate_ = nullptr;
  QPointer<QObject> delegateObject_;
  bool delegateIsObject_ = false;
};
