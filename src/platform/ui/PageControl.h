#pragma once

#include <QColor>
#include <QWidget>

namespace platform::ui {

// A row of dots, one per page, the current one in its own colour.
class PageControl : public QWidget {
  Q_OBJECT
 public:
  struct Colors {
    QColor pageIndicator = QColor(255, 255, 255, 128);
    QColor currentPageIndicator = Qt::white;
  };
  // The colours every page control made from now on starts with.
  static void setDefaultColors(const Colors& colors);
  static Colors defaultColors();

  explicit PageControl(QWidget* parent = nullptr);

  void setNumberOfPages(int pages);
  int numberOfPages() const { return pages_; }
  // Clamped to the pages.
  void setCurrentPage(int page);
  int currentPage() const { return current_; }
  void setColors(const Colors& colors);
  const Colors& colors() const { return colors_; }

  // The centre of a page's dot.
  QPointF dotCentre(int page) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int pages_ = 0;
  int current_ = 0;
  Colors colors_;
};

}  // namespace platform::ui
