#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace platform::ui {

// A view that a table or collection shows for one element and, once the
// element scrolls away, hands out again for another.
class ReusableView : public QWidget {
  Q_OBJECT
 public:
  explicit ReusableView(QWidget* parent = nullptr);

  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  // Runs when the view is handed out again; reset what the last element set.
  virtual void prepareForReuse() {}

 private:
  friend class ReusePool;
  QString reuseIdentifier_;
};

// A cell: a reusable view that can be tapped and selected. Tab reaches it,
// and Enter or Space taps it.
class ListCell : public ReusableView {
  Q_OBJECT
 public:
  explicit ListCell(QWidget* parent = nullptr);

  // The table's separator colour and its distance from the left edge.
  static inline const QColor kTableSeparatorColor{200, 199, 204};
  static constexpr int kTableSeparatorInset = 15;

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);

  // A hairline along the bottom edge, over whatever the cell draws there.
  void setSeparatorShown(bool shown);
  QWidget* separatorView() const { return separator_; }

 signals:
  void tapped();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void placeSeparator();

  bool selected_ = false;
  QWidget* separator_ = nullptr;
};

// Views waiting to be handed out again, by reuse identifier, and the
// factories that make new ones.
class ReusePool {
 public:
  using Factory = std::function<ReusableView*()>;

  void registerFactory(const QString& identifier, Factory factory);
  bool isRegistered(const QString& identifier) const;
  // A waiting view of that identifier (prepared for reuse), else a new one;
  // none when nothing is registered under it.
  ReusableView* dequeue(const QString& identifier, QWidget* parent);
  // Takes a view that is no longer shown; views of unknown identifiers are
  // only hidden.
  void enqueue(QWidget* view);

 private:
  std::map<QString, Factory> factories_;
  std::map<QString, std::vector<QPointer<ReusableView>>> waiting_;
};

}  // namespace platform::ui
